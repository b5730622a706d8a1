# SPDX-License-Identifier: GPL-2.0-or-later
# Who answers for the Debian packages built here, and where the project lives: the
# Maintainer and Homepage fields. Set them with -DLITERFAL_PACKAGE_MAINTAINER="Name <address>"
# and -DLITERFAL_PACKAGE_HOMEPAGE=https://...
#
# The project publishes no address or web site of its own, so the defaults name only
# what is true of this build. A package's maintainer is whoever builds and hands it on,
# as Debian's own tools (dch, dh_make) assume: DEBFULLNAME and DEBEMAIL when set, else
# the name and address git has for this checkout, else the author of the checked-out
# commit (a real developer of this version). A made-up address such as
# nobody@localhost would be refused by Debian's checks and would lie about who answers.
# The homepage is the web address this checkout was cloned from, when it is one;
# otherwise the packages have no Homepage field rather than an invented one.

function(literfal_git out)
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" ${ARGN}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(value "")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(literfal_default_maintainer out)
  if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
    set(${out} "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>" PARENT_SCOPE)
    return()
  endif()
  literfal_git(name config user.name)
  literfal_git(email config user.email)
  if(name STREQUAL "" OR email STREQUAL "")
    literfal_git(author log -1 --format=%an\ <%ae>)
    if(author MATCHES "^[^<]+ <[^>]+@[^>]+>$")
      set(${out} "${author}" PARENT_SCOPE)
      return()
    endif()
    message(WARNING "No maintainer for the Debian packages: set DEBFULLNAME and DEBEMAIL, "
                    "or -DLITERFAL_PACKAGE_MAINTAINER=\"Name <address>\"")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(${out} "${name} <${email}>" PARENT_SCOPE)
endfunction()

function(literfal_default_homepage out)
  literfal_git(url remote get-url origin)
  if(url MATCHES "^https://")
    # A user name or token in the address stays out of the package.
    string(REGEX REPLACE "^https://[^/@]*@" "https://" url "${url}")
    string(REGEX REPLACE "\\.git$" "" url "${url}")
  else()
    set(url "")
  endif()
  set(${out} "${url}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED CACHE{LITERFAL_PACKAGE_MAINTAINER})
  literfal_default_maintainer(maintainer)
  set(LITERFAL_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING
      "Maintainer of the Debian packages, \"Name <address>\" (see packaging/maintainer.cmake)")
endif()
if(NOT DEFINED CACHE{LITERFAL_PACKAGE_HOMEPAGE})
  literfal_default_homepage(homepage)
  set(LITERFAL_PACKAGE_HOMEPAGE "${homepage}" CACHE STRING
      "Homepage of the Debian packages, empty for none (see packaging/maintainer.cmake)")
endif()
