# The environment every Windows program of the tests runs in under Wine,
# sourced by the scripts that start Wine, with $prefix set to the prefix.
# shellcheck shell=sh
# shellcheck disable=SC2154 # $prefix is the sourcing script's
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No .NET or browser engine installs, and no menu entries or file types
# written into the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Windows' code page 1252 and UTF-8 file names on the Linux side.
export LC_ALL=C.UTF-8
