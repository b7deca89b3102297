#!/usr/bin/env python3
"""Checks the manifests that make_manifests.py wrote against what winget's
schemas (1.6.0: version, installer, defaultLocale) and Scoop's require of
them: every required field, the forms and sets of values those schemas
allow, and hashes and file names that are those of the files built. (Debian
packages neither schema.) Prints each fault and exits 1 on any.

Where the download address was not set (the files lie under
downloads.invalid, which no one can reach), each manifest must say first
that it is not for publishing; where it was, none may.

Usage: check_manifests.py OUT_FOLDER INSTALLER ZIP RELEASE
"""
import hashlib
import json
import os
import re
import sys
import zipfile

import yaml

IDENTIFIER = r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$'
VERSION = r'^[^\\/:\*\?"<>\|\x01-\x1f]{1,128}$'
MANIFEST_VERSION = r"^(0|[1-9][0-9]{0,3})\.(0|[1-9][0-9]{0,3})\.(0|[1-9][0-9]{0,3})$"
LOCALE = r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$"
URL = r"^[Hh][Tt][Tt][Pp][Ss]?://.+$"
SHA256 = r"^[A-Fa-f0-9]{64}$"

# The installer's statuses (3 running, 4 older over newer, 5 a file held
# open), as the installer's tests see them, and the responses winget knows.
STATUSES = {3: "packageInUse", 4: "downgrade", 5: "fileInUse"}
RETURN_RESPONSES = {
    "packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse",
    "missingDependency", "diskFull", "insufficientMemory", "invalidParameter", "noNetwork",
    "contactSupport", "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated",
    "cancelledByUser", "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported",
    "custom"}

faults = []


def check(condition, what):
    if not condition:
        faults.append(what)


def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def text(manifest, field, pattern=None, longest=None, shortest=1, name=""):
    value = manifest.get(field)
    if not isinstance(value, str):
        faults.append(f"{name}: {field} is missing or no text: {value!r}")
        return ""
    check(len(value) >= shortest, f"{name}: {field} is shorter than {shortest}")
    check(longest is None or len(value) <= longest, f"{name}: {field} is longer than {longest}")
    check(pattern is None or re.match(pattern, value), f"{name}: {field} {value!r} is not allowed")
    return value


def winget(folder, installer, release, unset):
    manifests = {}
    for file in sorted(os.listdir(folder)):
        with open(os.path.join(folder, file), encoding="utf-8") as data:
            first = data.readline()
            data.seek(0)
            manifest = yaml.safe_load(data)
        check(first.startswith("# Not for publishing") == unset,
              f"{file}: {'no' if unset else 'a'} line saying it is not for publishing")
        kind = manifest.get("ManifestType")
        check(kind not in manifests, f"{file}: a second {kind} manifest")
        manifests[kind] = (file, manifest)
    check(set(manifests) == {"version", "installer", "defaultLocale"},
          f"winget: the manifests are {sorted(manifests)}, not version, installer, defaultLocale")
    identifiers = set()
    for kind, (file, manifest) in manifests.items():
        identifier = text(manifest, "PackageIdentifier", IDENTIFIER, 128, name=file)
        identifiers.add(identifier)
        check(file.startswith(identifier + "."), f"{file}: not named after {identifier}")
        check(text(manifest, "PackageVersion", VERSION, 128, name=file) == release,
              f"{file}: PackageVersion is not {release}")
        text(manifest, "ManifestVersion", MANIFEST_VERSION, name=file)
    check(len(identifiers) == 1, f"winget: the manifests name {sorted(identifiers)}")

    file, version = manifests.get("version", ("version", {}))
    text(version, "DefaultLocale", LOCALE, 20, name=file)

    file, locale = manifests.get("defaultLocale", ("defaultLocale", {}))
    check(locale.get("PackageLocale") == version.get("DefaultLocale"),
          f"{file}: PackageLocale is not the DefaultLocale")
    text(locale, "Publisher", longest=256, shortest=2, name=file)
    text(locale, "PackageName", longest=256, shortest=2, name=file)
    text(locale, "License", longest=512, shortest=3, name=file)
    text(locale, "ShortDescription", longest=256, shortest=3, name=file)
    for field in ("PublisherUrl", "PackageUrl"):
        if field in locale:
            text(locale, field, URL, 2048, name=file)

    file, setup = manifests.get("installer", ("installer", {}))
    installers = setup.get("Installers")
    check(isinstance(installers, list) and len(installers) == 1, f"{file}: not one installer")
    entry = installers[0] if installers else {}
    kind = entry.get("InstallerType", setup.get("InstallerType"))
    check(kind == "nullsoft", f"{file}: InstallerType is {kind!r}, not nullsoft")
    check(entry.get("Scope", setup.get("Scope")) == "user", f"{file}: Scope is not user")
    switches = entry.get("InstallerSwitches", setup.get("InstallerSwitches")) or {}
    check(switches.get("Silent") == "/S", f"{file}: the silent switch is not /S")
    check(switches.get("SilentWithProgress") == "/S", f"{file}: SilentWithProgress is not /S")
    check(entry.get("Architecture") in {"x86", "x64", "arm", "arm64", "neutral"},
          f"{file}: Architecture {entry.get('Architecture')!r} is not allowed")
    check(entry.get("Architecture") == "x64", f"{file}: the installer is not x64")
    url = text(entry, "InstallerUrl", URL, 2048, name=file)
    check(url.endswith("/" + os.path.basename(installer)), f"{file}: {url} is not {installer}")
    digest = text(entry, "InstallerSha256", SHA256, name=file)
    check(digest.lower() == sha256(installer), f"{file}: InstallerSha256 is not the installer's")
    for mode in setup.get("InstallModes", []):
        check(mode in {"interactive", "silent", "silentWithProgress"}, f"{file}: mode {mode!r}")
    codes = entry.get("ExpectedReturnCodes", setup.get("ExpectedReturnCodes")) or []
    for code in codes:
        number = code.get("InstallerReturnCode")
        check(isinstance(number, int) and number != 0 and -2147483648 <= number <= 4294967295,
              f"{file}: InstallerReturnCode {number!r} is not allowed")
        check(code.get("ReturnResponse") in RETURN_RESPONSES,
              f"{file}: ReturnResponse {code.get('ReturnResponse')!r} is not allowed")
    mapped = {code.get("InstallerReturnCode"): code.get("ReturnResponse") for code in codes}
    check(mapped == STATUSES, f"{file}: ExpectedReturnCodes are {mapped}, not {STATUSES}")


def scoop(path, archive, release, unset):
    name = os.path.basename(path)
    with open(path, encoding="utf-8") as data:
        manifest = json.load(data)
    check(manifest.get("##", "").startswith("Not for publishing") == unset,
          f"{name}: {'no' if unset else 'a'} comment saying it is not for publishing")
    for field in ("version", "homepage", "license"):
        check(field in manifest, f"{name}: no {field}")
    check(manifest.get("version") == release, f"{name}: version is not {release}")
    check(re.match(URL, manifest.get("homepage", "")), f"{name}: homepage is no web address")
    known = {"##", "version", "description", "homepage", "license", "url", "hash", "architecture",
             "extract_dir", "bin", "shortcuts", "notes", "depends", "checkver", "autoupdate"}
    check(set(manifest) <= known, f"{name}: fields Scoop does not know: {set(manifest) - known}")
    build = manifest.get("architecture", {}).get("64bit", manifest)
    url = build.get("url", "")
    check(re.match(URL, url) and url.endswith("/" + os.path.basename(archive)),
          f"{name}: url {url!r} is not the zip's")
    check(build.get("hash") == sha256(archive), f"{name}: hash is not the zip's")
    with zipfile.ZipFile(archive) as files:
        entries = set(files.namelist())
    folder = build.get("extract_dir", manifest.get("extract_dir", ""))
    bins = manifest.get("bin")
    for program in [bins] if isinstance(bins, str) else bins or []:
        check(f"{folder}/{program}" in entries, f"{name}: {folder}/{program} is not in the zip")
    for shortcut in manifest.get("shortcuts", []):
        check(isinstance(shortcut, list) and len(shortcut) >= 2
              and f"{folder}/{shortcut[0]}" in entries, f"{name}: shortcut {shortcut!r}")


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    out, installer, archive, release = argv[1:]
    folder = os.path.join(out, "winget")
    with open(os.path.join(folder, "Strevane.Strevane.installer.yaml"), encoding="utf-8") as data:
        unset = "downloads.invalid/" in data.read()
    winget(folder, installer, release, unset)
    scoop(os.path.join(out, "scoop", "strevane.json"), archive, release, unset)
    for fault in faults:
        print("FAIL:", fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    print("ok: the winget and Scoop manifests have every field they need, and the hashes")


if __name__ == "__main__":
    main(sys.argv)
