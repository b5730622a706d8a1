// SPDX-License-Identifier: GPL-2.0-or-later
// The music player's two buttons and the beep of a found word. The music is fetched the
// first time Play is pressed; at its end it starts again by itself, and then, as the
// windowed game's player does, Play is enabled and Pause not until Play is pressed again.

export class Muziko {
  constructor(play, pause) {
    this.playButton = play;
    this.pauseButton = pause;
    this.audio = null;
    this.sounds = null;
    play.addEventListener("click", () => this.play());
    pause.addEventListener("click", () => this.pause());
    this.setButtons(false);
  }

  setButtons(playing) {
    this.playButton.disabled = playing;
    this.pauseButton.disabled = !playing;
  }

  play() {
    if (this.audio === null) {
      this.audio = new Audio("muziko.ogg");
      this.audio.addEventListener("ended", () => {
        this.setButtons(false);
        this.audio.currentTime = 0;
        this.audio.play().catch(() => {});
      });
    }
    // The beep's sound, made while the press lets a page start sound.
    if (this.sounds === null && window.AudioContext) this.sounds = new AudioContext();
    this.audio.play().catch(() => this.setButtons(false));
    this.setButtons(true);
  }

  pause() {
    if (this.audio !== null) this.audio.pause();
    this.setButtons(false);
  }

  // Game over: the music stops; Play starts it again.
  stop() {
    this.pause();
  }

  get playing() {
    return this.audio !== null && !this.audio.paused && !this.audio.ended;
  }

  // A short beep for a found word, only while the music plays.
  beep() {
    if (!this.playing || this.sounds === null) return;
    const tone = this.sounds.createOscillator();
    const volume = this.sounds.createGain();
    tone.frequency.value = 880;
    volume.gain.value = 0.15;
    tone.connect(volume).connect(this.sounds.destination);
    tone.start();
    tone.stop(this.sounds.currentTime + 0.12);
  }
}
