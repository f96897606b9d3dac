#!/usr/bin/env bash
# Checks the Windows module file as a Windows host and user meet it, and prints what it found:
# it exports exactly GetPluginFactory, InitDll and ExitDll, imports only DLLs that come with
# Windows (the C++ runtime, winpthread, zlib, libpng and libjpeg are linked in), and carries a
# version resource with the product's strings.
#
#   check-module.sh OBJDUMP BUNDLE        (BUNDLE: the "KIV PHASER.vst3" folder)
set -euo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 OBJDUMP BUNDLE" >&2
    exit 2
fi
objdump=$1
bundle=$2
dll=$bundle/Contents/x86_64-win/$(basename "$bundle")
[[ -f $dll ]] || { echo "FAIL: no module file at $dll"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

dump=$("$objdump" -p "$dll")
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^\s+\[' | awk '{print $NF}' | sort | xargs)
imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | xargs)

echo "module:  $dll"
echo "size:    $(stat -c %s "$dll") bytes"
echo "exports: $exports"
echo "imports: $imports"

[[ $exports == "ExitDll GetPluginFactory InitDll" ]] || fail "exports are '$exports'"

# DLLs of a stock 64-bit Windows that JUCE's modules use.
system_dlls=" advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dcomp dwmapi dwrite dxgi gdi32
              imm32 iphlpapi kernel32 msvcrt ole32 oleaut32 rpcrt4 setupapi shell32 shlwapi
              ucrtbase user32 uxtheme version wininet winmm ws2_32 wsock32"
system_dlls=" $(xargs <<<"$system_dlls") "
for dll_name in $imports; do
    name=${dll_name,,}
    name=${name%.dll}
    [[ $system_dlls == *" $name "* || $name == api-ms-win-* ]] || fail "imports $dll_name, which Windows does not ship"
done

# The version resource's strings are stored as UTF-16 key/value pairs.
declare -A version=()
previous=""
while IFS= read -r line; do
    case "$previous" in
        CompanyName|FileDescription|FileVersion|ProductName|ProductVersion) version[$previous]=$line ;;
    esac
    previous=$line
done < <(strings -el "$dll")

expected=(CompanyName "KIV Audio" FileDescription "KIV PHASER" FileVersion "0.1.0"
          ProductName "KIV PHASER" ProductVersion "0.1.0")
for ((i = 0; i < ${#expected[@]}; i += 2)); do
    key=${expected[i]}
    value=${version[$key]-<missing>}
    echo "version: $key = $value"
    [[ $value == "${expected[i + 1]}" ]] || fail "version resource $key is '$value', not '${expected[i + 1]}'"
done

if [[ $failures -gt 0 ]]; then
    exit 1
fi
echo "module checks passed"
