#!/usr/bin/env python3
"""The Windows programs start on Windows 7 SP1: nothing newer in their import tables.

Reads the import tables and headers of every program file of both builds (64-bit in
build-windows, 32-bit beside it) with objdump -p, and the manifest with wrestool, and fails on:
  - a DLL that Windows 7 SP1 does not ship (shcore.dll came with 8.1, the API sets and the
    Universal C runtime with 10 or an update), or one of the MinGW runtime's DLLs (the
    programs are linked statically);
  - a function whose "minimum supported client" in Microsoft's documentation is newer than
    Windows 7 (the list below): the loader would stop before the program's first line with a
    missing-entry-point box;
  - a PE subsystem version above 6.1, which Windows 7 refuses to load, or below 6.0, for which
    Windows reports narrower window frames than it draws;
  - the wrong machine (x86-64 in build-windows, i386 in the 32-bit build), a program that is
    not for the Windows GUI subsystem, or a manifest naming another processor.
Prints each program's import table, by DLL.
"""

import os
import re
import subprocess

from wine_support import build_folder, check, main, need_tools, ok

PROGRAMS = ("Tikora软件.exe", "tikora-short-count.exe", "tikora-pretend-old.exe")

# DLLs of a Windows 7 SP1 installation that a program of this kind may use.
WINDOWS7_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll",
    "dwmapi.dll", "dwrite.dll", "gdi32.dll", "gdiplus.dll", "imm32.dll", "kernel32.dll",
    "msimg32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleacc.dll", "oleaut32.dll",
    "powrprof.dll", "propsys.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "usp10.dll",
    "uxtheme.dll", "version.dll", "windowscodecs.dll", "winmm.dll", "ws2_32.dll",
}

# Functions of those DLLs newer than Windows 7 SP1, with the first Windows that has them (the
# "minimum supported client" of each function's page). The ones a compiler runtime, a C++
# library or a dpi-aware window program may pull in.
NEWER_FUNCTIONS = {
    "kernel32.dll": {
        "GetSystemTimePreciseAsFileTime": "8", "GetCurrentThreadStackLimits": "8", "CreateFile2": "8",
        "CopyFile2": "8", "GetOverlappedResultEx": "8", "WaitOnAddress": "8", "WakeByAddressSingle": "8",
        "WakeByAddressAll": "8", "PrefetchVirtualMemory": "8", "SetProcessMitigationPolicy": "8",
        "GetProcessMitigationPolicy": "8", "CreateFileMappingFromApp": "8", "MapViewOfFileFromApp": "8",
        "GetCurrentPackageFullName": "8", "GetCurrentPackageId": "8", "GetCurrentPackagePath": "8",
        "GetPackageFamilyName": "8", "GetFirmwareType": "8", "SetThreadInformation": "8",
        "GetThreadInformation": "8", "SetProcessInformation": "8", "GetProcessInformation": "8",
        "InitializeSynchronizationBarrier": "8", "EnterSynchronizationBarrier": "8",
        "DeleteSynchronizationBarrier": "8", "SetThreadpoolTimerEx": "8", "SetThreadpoolWaitEx": "8",
        # Windows 7 has these three only with the update KB2533623.
        "SetDefaultDllDirectories": "8", "AddDllDirectory": "8", "RemoveDllDirectory": "8",
        "DiscardVirtualMemory": "8.1", "OfferVirtualMemory": "8.1", "ReclaimVirtualMemory": "8.1",
        "GetMemoryErrorHandlingCapabilities": "8.1",
        "SetThreadDescription": "10 1607", "GetThreadDescription": "10 1607", "VirtualAllocFromApp": "10",
        "QueryInterruptTime": "10", "QueryInterruptTimePrecise": "10", "QueryUnbiasedInterruptTimePrecise": "10",
        "GetSystemCpuSetInformation": "10", "GetProcessDefaultCpuSets": "10", "SetThreadSelectedCpuSets": "10",
        "GetSystemTimeAdjustmentPrecise": "10", "GetOsManufacturingMode": "10",
        "GetIntegratedDisplaySize": "10 1703", "IsWow64Process2": "10 1709", "VirtualAlloc2": "10 1803",
        "MapViewOfFile3": "10 1803", "CreatePseudoConsole": "10 1809", "ResizePseudoConsole": "10 1809",
        "ClosePseudoConsole": "10 1809", "GetTempPath2W": "11", "GetTempPath2A": "11",
    },
    "user32.dll": {
        "GetPointerType": "8", "GetPointerInfo": "8", "GetPointerFrameInfo": "8", "GetPointerDevices": "8",
        "EnableMouseInPointer": "8", "IsMouseInPointerEnabled": "8", "RegisterPointerInputTarget": "8",
        "InjectTouchInput": "8", "InitializeTouchInjection": "8", "SkipPointerFrameMessages": "8",
        "EvaluateProximityToRect": "8", "RegisterTouchHitTestingWindow": "8",
        "GetDisplayAutoRotationPreferences": "8", "SetDisplayAutoRotationPreferences": "8",
        "GetAutoRotationState": "8", "GetCurrentInputMessageSource": "8", "GetWindowFeedbackSetting": "8",
        "SetWindowFeedbackSetting": "8", "GetUnpredictedMessagePos": "8", "IsImmersiveProcess": "8",
        "RegisterSuspendResumeNotification": "8", "UnregisterSuspendResumeNotification": "8",
        "LogicalToPhysicalPointForPerMonitorDPI": "8.1", "PhysicalToLogicalPointForPerMonitorDPI": "8.1",
        "GetDpiForWindow": "10 1607", "GetDpiForSystem": "10 1607", "AdjustWindowRectExForDpi": "10 1607",
        "GetSystemMetricsForDpi": "10 1607", "SystemParametersInfoForDpi": "10 1607",
        "EnableNonClientDpiScaling": "10 1607", "SetThreadDpiAwarenessContext": "10 1607",
        "GetThreadDpiAwarenessContext": "10 1607", "GetWindowDpiAwarenessContext": "10 1607",
        "GetAwarenessFromDpiAwarenessContext": "10 1607", "AreDpiAwarenessContextsEqual": "10 1607",
        "IsValidDpiAwarenessContext": "10 1607", "SetProcessDpiAwarenessContext": "10 1703",
        "SetDialogDpiChangeBehavior": "10 1703", "SetDialogControlDpiChangeBehavior": "10 1703",
        "GetDpiFromDpiAwarenessContext": "10 1803", "GetSystemDpiForProcess": "10 1803",
        "SetThreadDpiHostingBehavior": "10 1803", "GetDpiAwarenessContextForProcess": "10 1803",
    },
    "ole32.dll": {"CoIncrementMTAUsage": "8", "CoDecrementMTAUsage": "8", "CoCreateInstanceFromApp": "8"},
    "dwmapi.dll": {"DwmRenderGesture": "8", "DwmTetherContact": "8", "DwmShowContact": "8",
                   "DwmGetUnmetTabRequirements": "10"},
}
# What comes with newer Windows only: the API sets (api-ms-win-core-synch-l1-2-0 and the like
# are 8 and later; api-ms-win-crt-* and ucrtbase.dll need 10 or an update), the DLLs of 8 and
# later, and the runtime DLLs of compilers, which no Windows ships.
NEWER_DLLS = {
    "shcore.dll": "8.1", "combase.dll": "8", "dcomp.dll": "8", "ucrtbase.dll": "10",
    "libstdc++-6.dll": "none", "libgcc_s_seh-1.dll": "none", "libgcc_s_dw2-1.dll": "none",
    "libwinpthread-1.dll": "none",
}
API_SET = re.compile(r"(api|ext)-ms-win-[a-z0-9-]+\.dll")

MACHINES = {
    "64-bit": {"format": "pei-x86-64", "magic": "020b", "objdump": "x86_64-w64-mingw32-objdump",
               "manifest": "amd64"},
    "32-bit": {"format": "pei-i386", "magic": "010b", "objdump": "i686-w64-mingw32-objdump",
               "manifest": "x86"},
}
RT_MANIFEST = 24


def read_pe(objdump, exe):
    """(header text, {dll: [functions]}) as objdump -p prints them."""
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, errors="replace")
    check(out.returncode == 0, f"objdump -p {exe} failed: {out.stderr.strip()}")
    imports = {}
    dll = None
    for line in out.stdout.splitlines():
        name = re.match(r"^\s*DLL Name:\s*(\S+)", line)
        if name:
            dll = name.group(1).lower()
            imports.setdefault(dll, [])
            continue
        entry = re.match(r"^\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$", line)
        if dll and entry:
            imports[dll].append(entry.group(1))
        elif dll and imports[dll] and not line.strip():
            dll = None  # the blank line after a DLL's functions ends its list
    return out.stdout, imports


def version_field(header, name):
    match = re.search(rf"^{name}\s+(\d+)", header, re.M)
    check(match is not None, f"objdump printed no {name}")
    return int(match.group(1))


def manifest(exe):
    out = subprocess.run(["wrestool", "-x", "--raw", f"--type={RT_MANIFEST}", "--name=1", exe], capture_output=True)
    check(out.returncode == 0 and out.stdout, f"{exe} has no manifest (resource {RT_MANIFEST}/1)")
    return out.stdout.decode("utf-8", "replace")


def problems(imports):
    """What Windows 7 SP1 lacks, as readable lines."""
    found = []
    for dll, functions in sorted(imports.items()):
        if dll in NEWER_DLLS:
            found.append(f"{dll} (Windows {NEWER_DLLS[dll]})")
        elif API_SET.fullmatch(dll):
            found.append(f"{dll} (an API set: Windows 8 or 10)")
        elif dll not in WINDOWS7_DLLS:
            found.append(f"{dll} (not a DLL of Windows 7 SP1)")
        newer = NEWER_FUNCTIONS.get(dll, {})
        found += [f"{dll} {f} (Windows {newer[f]})" for f in functions if f in newer]
    return found


def body(options):
    need_tools("wrestool")
    builds = {"64-bit": build_folder(options, "win64"), "32-bit": build_folder(options, "win32")}
    for machine, folder in builds.items():
        facts = MACHINES[machine]
        need_tools(facts["objdump"])
        for name in PROGRAMS:
            exe = os.path.join(folder, name)
            check(os.path.isfile(exe), f"{exe} was not built")
            what = f"{machine} {name}"
            header, imports = read_pe(facts["objdump"], exe)
            check(f"file format {facts['format']}" in header and re.search(rf"^Magic\s+{facts['magic']}", header, re.M),
                  f"{what} is not a {machine} Windows program")
            check(re.search(r"^Subsystem\s+0+2\b", header, re.M), f"{what} is not a Windows GUI program")
            subsystem = (version_field(header, "MajorSubsystemVersion"), version_field(header, "MinorSubsystemVersion"))
            check((6, 0) <= subsystem <= (6, 1),
                  f"{what}: subsystem version {subsystem[0]}.{subsystem[1]}, expected 6.0 or 6.1")
            check(imports, f"{what}: objdump found no imported DLL")
            check({"kernel32.dll", "user32.dll"} <= set(imports), f"{what} does not import kernel32 and user32")
            lacking = problems(imports)
            check(not lacking, f"{what} imports what Windows 7 SP1 lacks: " + "; ".join(lacking))
            architecture = re.search(r'<assemblyIdentity[^>]*name="Tikora\.Tikora"[^>]*processorArchitecture="([^"]+)"',
                                     manifest(exe))
            check(architecture and architecture.group(1) == facts["manifest"],
                  f"{what}: the manifest names the processor "
                  f"{architecture.group(1) if architecture else 'nowhere'}, expected {facts['manifest']}")
            ok(f"{what}: subsystem {subsystem[0]}.{subsystem[1]}, manifest {facts['manifest']}, "
               f"nothing newer than Windows 7 SP1 among {sum(map(len, imports.values()))} imports")
            if name == PROGRAMS[0]:
                for dll, functions in sorted(imports.items()):
                    print(f"    {dll}: {', '.join(functions)}", flush=True)

    # The guard itself: the functions this program once imported are caught.
    caught = problems({"user32.dll": ["GetDpiForWindow", "AdjustWindowRectExForDpi", "BeginPaint"],
                       "shcore.dll": ["GetDpiForMonitor"], "api-ms-win-crt-runtime-l1-1-0.dll": ["_initterm"],
                       "kernel32.dll": ["GetSystemTimePreciseAsFileTime", "Sleep"]})
    check(len(caught) == 5 and not any("BeginPaint" in c or "Sleep" in c for c in caught),
          f"the check itself: {caught}")
    ok("the check catches the newer DLLs and functions: " + "; ".join(caught))


if __name__ == "__main__":
    main(body)
