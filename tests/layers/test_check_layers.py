#!/usr/bin/env python3
"""The layer check passes on the tree as it is and fails on each kind of planted fault."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("OMD_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(SOURCE, "scripts", "check-layers.py")


def ignore(directory, names):
    if os.path.abspath(directory) == os.path.abspath(SOURCE):
        return [n for n in names if n.startswith("build") or n == ".git"]
    return []


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.tmp.name, "src")
        shutil.copytree(SOURCE, self.root, ignore=ignore, symlinks=True)

    def tearDown(self):
        self.tmp.cleanup()

    def run_check(self):
        done = subprocess.run([sys.executable, CHECK, self.root], capture_output=True, text=True)
        return done.returncode, done.stdout

    def append(self, path, text):
        with open(os.path.join(self.root, path), "a", encoding="utf-8") as f:
            f.write(text)

    def prepend(self, path, text):
        full = os.path.join(self.root, path)
        with open(full, encoding="utf-8") as f:
            old = f.read()
        with open(full, "w", encoding="utf-8") as f:
            f.write(text + old)

    def test_tree_as_it_is_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    # Each case: what is planted (prepended to a file, or appended to a CMakeLists.txt) and the
    # lines the check must print.
    PLANTED = [
        ("a cloud request reaching for the message box of the UI kit",
         [("services/http/CloudRequest.cpp", '#include "shell/popup/VQCommonShowDlg.h"\n')],
         ["services/http/CloudRequest.cpp:1: services layer includes shell/popup/VQCommonShowDlg.h of the uikit layer"]),
        ("the kit knowing a page",
         [("shell/popup/VQCommonShowDlg.h", '#include "liveview/single/CameraShowOne.h"\n')],
         ["uikit layer includes liveview/single/CameraShowOne.h of the pages layer"]),
        ("the camera sessions linking a page, which links them back",
         [("camera/CMakeLists.txt", "target_link_libraries(omd_camera PUBLIC omd_liveview)\n")],
         ["omd_camera of the camera layer links omd_liveview of the pages layer", "link circle:"]),
        ("settings and crypto using each other again",
         [("app/paths/DataPaths.cpp", '#include "app/crypto/CryptoHelpers.h"\n')],
         ["folders use each other: app/crypto/ <-> app/paths/"]),
        ("Qt in the engine, widgets in the foundation",
         [("pbase/PBThread.cpp", "#include <QString>\n"), ("app/paths/DataPaths.cpp", "#include <QWidget>\n"),
          ("app/CMakeLists.txt", "target_link_libraries(omd_foundation PUBLIC Qt5::Widgets)\n")],
         ["pbase/PBThread.cpp:1: the engine uses no Qt: <QString>",
          "app/paths/DataPaths.cpp:1: the foundation layer uses no Qt widgets: <QWidget>",
          "omd_foundation of the foundation layer links Qt5::Widgets"]),
        ("a library mixing layers",
         [("camera/CMakeLists.txt", "target_sources(omd_camera PRIVATE ${CMAKE_SOURCE_DIR}/shell/popup/VQCommonShowDlg.cpp)\n")],
         ["target omd_camera mixes layers"]),
        ("a simulator using the client",
         [("tools/cloudsim/main.cpp", '#include "services/session/DeviceInfo.h"\n')],
         ["tools/cloudsim/main.cpp:1: tools layer includes services/session/DeviceInfo.h"]),
    ]

    def test_planted_faults_fail(self):
        for name, plants, expected in self.PLANTED:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                for path, text in plants:
                    if path.endswith("CMakeLists.txt"):
                        self.append(path, text)
                    else:
                        self.prepend(path, text)
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                for line in expected:
                    self.assertIn(line, out)

    def test_folder_without_a_layer_fails(self):
        os.makedirs(os.path.join(self.root, "newthing"))
        with open(os.path.join(self.root, "newthing", "Thing.cpp"), "w") as f:
            f.write("int x;\n")
        code, out = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("newthing/Thing.cpp: in no layer", out)


if __name__ == "__main__":
    unittest.main()
