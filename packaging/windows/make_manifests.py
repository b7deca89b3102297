#!/usr/bin/env python3
"""Writes the package managers' manifests for the Windows downloads: winget's
(the installer: nullsoft, for the user alone, /S for a silent install) as its
three files, and Scoop's (the zip), each with the SHA-256 of the file built.

Usage: make_manifests.py OUT_FOLDER RELEASE_ENV INSTALLER ZIP
RELEASE_ENV holds KEY=value lines: RELEASE, PUBLISHER, WEB_PAGE, DOWNLOADS
(the web address that the two files are published under). With DOWNLOADS
empty the manifests name an address that cannot be reached and say, first
thing, that they are not for publishing until it is set.
"""
import hashlib
import json
import os
import sys

IDENTIFIER = "Strevane.Strevane"
MANIFEST_VERSION = "1.6.0"
DESCRIPTION = "Edits the force powers of Jedi Knight multiplayer characters."
# What the installer's and uninstaller's statuses mean (strevane.nsi's
# EXIT_*), as winget reads them: 3 while Strevane runs, 4 for an older
# version over a newer, 5 for a file another program has open.
RETURN_CODES = {3: "packageInUse", 4: "downgrade", 5: "fileInUse"}
UNSET = "https://downloads.invalid/set-STREVANE_DOWNLOADS"
NOT_FOR_PUBLISHING = ("Not for publishing: the download address was not set; build with "
                      "-DSTREVANE_DOWNLOADS=https://... first.")


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def read_env(path):
    with open(path, encoding="utf-8") as lines:
        return dict(line.rstrip("\n").split("=", 1) for line in lines if "=" in line)


def quoted(text):
    # A JSON string is a YAML string too, whatever it holds.
    return json.dumps(text, ensure_ascii=False)


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    out, env, installer, archive = argv[1], read_env(argv[2]), argv[3], argv[4]
    release, downloads = env["RELEASE"], env["DOWNLOADS"].rstrip("/") or UNSET
    warning = "" if env["DOWNLOADS"] else f"# {NOT_FOR_PUBLISHING}\n"
    os.makedirs(os.path.join(out, "winget"), exist_ok=True)
    os.makedirs(os.path.join(out, "scoop"), exist_ok=True)
    head = warning + f"PackageIdentifier: {IDENTIFIER}\nPackageVersion: {quoted(release)}\n"
    tail = f"ManifestVersion: {MANIFEST_VERSION}\n"
    winget = os.path.join(out, "winget", IDENTIFIER)
    write(winget + ".yaml", head + "DefaultLocale: en-US\nManifestType: version\n" + tail)
    write(
        winget + ".installer.yaml",
        head
        + "InstallerType: nullsoft\n"
        + "Scope: user\n"
        + "InstallModes:\n- interactive\n- silent\n"
        + "InstallerSwitches:\n  Silent: /S\n  SilentWithProgress: /S\n"
        + "UpgradeBehavior: install\n"
        + "ExpectedReturnCodes:\n"
        + "".join(f"- InstallerReturnCode: {code}\n  ReturnResponse: {response}\n"
                  for code, response in RETURN_CODES.items())
        + "FileExtensions:\n- mpc\n"
        + "Installers:\n"
        + "- Architecture: x64\n"
        + f"  InstallerUrl: {quoted(downloads + '/' + os.path.basename(installer))}\n"
        + f"  InstallerSha256: {quoted(sha256(installer).upper())}\n"
        + "ManifestType: installer\n"
        + tail,
    )
    write(
        winget + ".locale.en-US.yaml",
        head
        + "PackageLocale: en-US\n"
        + f"Publisher: {quoted(env['PUBLISHER'])}\n"
        + f"PublisherUrl: {quoted(env['WEB_PAGE'])}\n"
        + "PackageName: Strevane\n"
        + f"PackageUrl: {quoted(env['WEB_PAGE'])}\n"
        + "License: MIT\n"
        + f"ShortDescription: {quoted(DESCRIPTION)}\n"
        + "ManifestType: defaultLocale\n"
        + tail,
    )
    folder = os.path.splitext(os.path.basename(archive))[0]
    scoop = {"##": NOT_FOR_PUBLISHING} if not env["DOWNLOADS"] else {}
    scoop |= {
        "version": release,
        "description": DESCRIPTION,
        "homepage": env["WEB_PAGE"],
        "license": "MIT",
        "architecture": {
            "64bit": {
                "url": downloads + "/" + os.path.basename(archive),
                "hash": sha256(archive),
                "extract_dir": folder,
            }
        },
        "bin": "strevane.exe",
        "shortcuts": [["strevane.exe", "Strevane"]],
    }
    write(os.path.join(out, "scoop", "strevane.json"), json.dumps(scoop, indent=4) + "\n")


if __name__ == "__main__":
    main(sys.argv)
