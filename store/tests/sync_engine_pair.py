#!/usr/bin/env python3
"""Two real sync engines (syncthing) on loopback that sync one folder between two places, for the
store's test of folders kept by sync tools.

  sync_engine_pair.py <work folder> <folder A> <folder B> <file> <text A> <text B>

Folder A's content is first synced to B (B starts empty). Then both engines are paused, <file>
(relative to the folders) is written with <text A> in A and <text B> in B, so that both sides
changed it since they last agreed, and the engines are resumed. The script waits until the
engines agree again and a conflict copy of the file stands in both folders, prints the
conflict copy's path relative to its folder, and stops the engines. Exits non-zero (with the
engines' logs) when that does not happen in time.
"""
import json
import os
import re
import socket
import subprocess
import sys
import time
import urllib.request

FOLDER_ID = "norvi-project"
TIMEOUT_S = 120


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Engine:
    def __init__(self, home, folder):
        self.home = home
        self.folder = folder
        self.gui_port = free_port()
        self.listen_port = free_port()
        # Unique per run: a twin run beside this one that happened to pick the same port must not
        # be taken for this engine.
        self.api_key = "norvi-test-" + os.urandom(8).hex()
        out = subprocess.run(["syncthing", "generate", f"--home={home}", "--no-default-folder"],
                             capture_output=True, text=True, check=True)
        self.device_id = re.search(r"Device ID: (\S+)", out.stdout + out.stderr).group(1)
        self.process = None

    def write_config(self, peer):
        devices = "".join(
            f'<device id="{device.device_id}" name="{os.path.basename(device.home)}" compression="metadata">'
            f"<address>tcp://127.0.0.1:{device.listen_port}</address><paused>false</paused></device>"
            for device in (self, peer))
        folder_devices = "".join(f'<device id="{d.device_id}"></device>' for d in (self, peer))
        config = f"""<configuration version="36">
  <folder id="{FOLDER_ID}" label="project" path="{self.folder}" type="sendreceive" rescanIntervalS="3600"
          fsWatcherEnabled="false" ignorePerms="false" autoNormalize="true">
    {folder_devices}
    <minDiskFree unit="%">0</minDiskFree>
    <maxConflicts>10</maxConflicts>
  </folder>
  {devices}
  <gui enabled="true" tls="false"><address>127.0.0.1:{self.gui_port}</address><apikey>{self.api_key}</apikey></gui>
  <options>
    <listenAddress>tcp://127.0.0.1:{self.listen_port}</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <startBrowser>false</startBrowser>
    <urAccepted>-1</urAccepted>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <crashReportingEnabled>false</crashReportingEnabled>
    <minHomeDiskFree unit="%">0</minHomeDiskFree>
  </options>
</configuration>
"""
        with open(os.path.join(self.home, "config.xml"), "w", encoding="utf-8") as f:
            f.write(config)

    def start(self):
        log = open(os.path.join(self.home, "engine.log"), "w")
        env = dict(os.environ, STNOUPGRADE="1", STNORESTART="1")
        self.process = subprocess.Popen(
            ["syncthing", "serve", f"--home={self.home}", "--no-browser", "--no-restart", "--no-upgrade",
             "--skip-port-probing"], stdout=log, stderr=subprocess.STDOUT, env=env)

    def call(self, method, path, body=None):
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", method=method,
                                         headers={"X-API-Key": self.api_key},
                                         data=None if body is None else json.dumps(body).encode())
        with urllib.request.urlopen(request, timeout=10) as answer:
            text = answer.read().decode()
            return json.loads(text) if text.strip() else None

    def ready(self):
        try:
            return self.call("GET", "/rest/system/ping").get("ping") == "pong"
        except OSError:
            return False

    def scan(self):
        self.call("POST", f"/rest/db/scan?folder={FOLDER_ID}")

    def settled(self, peer):
        """The folder is idle here, holds what the peer has, and the peer has all of it."""
        status = self.call("GET", f"/rest/db/status?folder={FOLDER_ID}")
        completion = self.call("GET", f"/rest/db/completion?folder={FOLDER_ID}&device={peer.device_id}")
        return status["state"] == "idle" and status["needTotalItems"] == 0 and completion["completion"] == 100

    def pause(self, peer):
        self.call("POST", f"/rest/system/pause?device={peer.device_id}")

    def resume(self, peer):
        self.call("POST", f"/rest/system/resume?device={peer.device_id}")

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                self.call("POST", "/rest/system/shutdown")
                self.process.wait(timeout=15)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()


def wait_for(what, check):
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        try:
            if check():
                return
        except OSError:
            pass
        time.sleep(0.2)
    raise TimeoutError(what)


def conflict_copies(folder, name):
    stem, _, extension = name.rpartition(".")
    pattern = re.compile(re.escape(stem) + r"\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}\." + re.escape(extension) + "$")
    found = []
    for base, _, files in os.walk(folder):
        if ".stfolder" in base:
            continue
        found += [os.path.relpath(os.path.join(base, f), folder) for f in files if pattern.match(f)]
    return found


def main():
    work, folder_a, folder_b, file_name, text_a, text_b = sys.argv[1:7]
    os.makedirs(folder_b, exist_ok=True)
    for folder in (folder_a, folder_b):
        os.makedirs(os.path.join(folder, ".stfolder"), exist_ok=True)
    a = Engine(os.path.join(work, "engine-a"), folder_a)
    b = Engine(os.path.join(work, "engine-b"), folder_b)
    a.write_config(b)
    b.write_config(a)
    try:
        for engine in (a, b):
            engine.start()
        wait_for("the engines to start", lambda: a.ready() and b.ready())
        a.scan()
        b.scan()
        wait_for("the first sync", lambda: os.path.exists(os.path.join(folder_b, file_name))
                 and a.settled(b) and b.settled(a))
        # Both sides change the file while they cannot reach each other.
        a.pause(b)
        b.pause(a)
        time.sleep(1)
        for folder, text, delay in ((folder_a, text_a, 0), (folder_b, text_b, 1.1)):
            time.sleep(delay)
            with open(os.path.join(folder, file_name), "w", encoding="utf-8") as f:
                f.write(text)
        a.scan()
        b.scan()
        time.sleep(1)
        a.resume(b)
        b.resume(a)
        # The engine that loses makes the copy in its own folder and only then announces it, so
        # both engines can look settled for a moment before the other side has it: wait until the
        # same copy stands in both folders.
        def copied_to_both():
            here = conflict_copies(folder_a, os.path.basename(file_name))
            there = conflict_copies(folder_b, os.path.basename(file_name))
            return here if here and sorted(here) == sorted(there) else None
        wait_for("a conflict copy in both folders", lambda: copied_to_both() and a.settled(b) and b.settled(a))
        print(copied_to_both()[0])
    except TimeoutError as waited:
        print(f"sync_engine_pair: timed out waiting for {waited}", file=sys.stderr)
        for engine in (a, b):
            path = os.path.join(engine.home, "engine.log")
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    sys.stderr.write(f"--- {path}\n{f.read()[-4000:]}\n")
        sys.exit(1)
    finally:
        for engine in (a, b):
            engine.stop()


if __name__ == "__main__":
    main()
