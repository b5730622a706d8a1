# SPDX-License-Identifier: GPL-2.0-or-later
# Fails the site's build when a number that the page's scripts need before the module is
# loaded differs from the core's: the well's size and the window's measures, and the keys
# the touches stand for. Each pair is "script:name=header:name", the script's
# "const name = N;" against the header's "constexpr int name = N;".
set(pairs
  "desegno.js:kLargho=reguloj.h:kLargho"
  "kerno.js:kLargho=reguloj.h:kLargho"
  "desegno.js:kCelLargho=fenestraludo.h:kCelLargho"
  "desegno.js:kCelAlto=fenestraludo.h:kCelAlto"
  "desegno.js:kListLargho=fenestraludo.h:kListLargho"
  "desegno.js:kListAlto=fenestraludo.h:kListAlto"
  "desegno.js:kEroAlto=fenestraludo.h:kEroAlto"
  "ludo.js:kMaldekstren=fenestraludo.h:kKlavoMaldekstren"
  "ludo.js:kSupren=fenestraludo.h:kKlavoSupren"
  "ludo.js:kDekstren=fenestraludo.h:kKlavoDekstren"
  "ludo.js:kSuben=fenestraludo.h:kKlavoSuben")

# The value that `pattern` (with NAME in it) gives in `file`, or a failure.
function(value_of file pattern name out)
  file(READ ${file} text)
  string(REPLACE "NAME" "${name}" pattern "${pattern}")
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${file}: no ${name}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

foreach(pair IN LISTS pairs)
  string(REGEX MATCH "^([^:]+):([^=]+)=([^:]+):(.+)$" parts "${pair}")
  set(script ${SITE_SOURCE}/${CMAKE_MATCH_1})
  set(script_name ${CMAKE_MATCH_2})
  set(header ${CORE}/${CMAKE_MATCH_3})
  set(header_name ${CMAKE_MATCH_4})
  value_of(${script} "const NAME = ([0-9]+);" ${script_name} page)
  value_of(${header} "constexpr [a-z:0-9_]+ NAME = ([0-9]+);" ${header_name} core)
  if(NOT page STREQUAL core)
    message(FATAL_ERROR "${script}: ${script_name} is ${page}, but ${header_name} of ${header} "
                        "is ${core}")
  endif()
endforeach()
file(TOUCH ${STAMP})
