#!/usr/bin/env bash
# The log library exports exactly its two functions.
set -euo pipefail
syms=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TW]$/ {print $3}' | c++filt | sort)
expected=$'LogInit(std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >)\nVQ_LOG(std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> > const&, int, std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&, char const*, ...)'
if [ "$syms" != "$expected" ]; then
  echo "unexpected exports:"; echo "$syms"; exit 1
fi
echo "exports ok"
