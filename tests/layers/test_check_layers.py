#!/usr/bin/env python3
"""The layer check passes on the tree as it is and fails on each kind of planted fault.

All cases work on one scratch copy of the source tree: each plants its fault, runs the check and
puts the files back. The check reads the links from CMake's resolved graph, so the copy is
configured once (a scratch tree, no build); a case that changes a CMakeLists.txt configures it
again, the others read the graph of the tree as it is."""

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
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = os.path.join(cls.tmp.name, "src")
        cls.scratch = os.path.join(cls.tmp.name, "scratch")
        cls.graph = os.path.join(cls.tmp.name, "graph.txt")
        shutil.copytree(SOURCE, cls.root, ignore=ignore, symlinks=True)
        # the tree as it is, configured in the scratch tree that the cases reuse
        cls.clean = subprocess.run([sys.executable, CHECK, "--scratch", cls.scratch, cls.root],
                                   capture_output=True, text=True)
        if os.path.exists(os.path.join(cls.scratch, "omd_layer_graph.txt")):
            shutil.copyfile(os.path.join(cls.scratch, "omd_layer_graph.txt"), cls.graph)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_tree_as_it_is_passes(self):
        self.assertEqual(self.clean.returncode, 0, self.clean.stdout + self.clean.stderr)

    def plant_and_check(self, plants):
        """Prepends each text to its file (appends to a CMakeLists.txt, creates a missing file),
        runs the check and restores the files; returns the exit status and the output."""
        saved = {}
        try:
            for path, text in plants:
                full = os.path.join(self.root, path)
                old = None
                if os.path.exists(full):
                    with open(full, encoding="utf-8") as f:
                        old = f.read()
                saved.setdefault(full, old)
                old = old or ""
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(old + text if path.endswith("CMakeLists.txt") else text + old)
            if any(path.endswith("CMakeLists.txt") for path, _ in plants):
                links = ["--scratch", self.scratch]
            else:
                links = ["--graph", self.graph]
            done = subprocess.run([sys.executable, CHECK, *links, self.root], capture_output=True, text=True)
            return done.returncode, done.stdout + done.stderr
        finally:
            for full, text in saved.items():
                if text is None:
                    os.remove(full)
                else:
                    with open(full, "w", encoding="utf-8") as f:
                        f.write(text)

    # Each case: what is planted and the lines the check must print. Every fault has a line of
    # its own, so that the faults planted in CMakeLists.txt files share a case and a configure
    # (the link through a variable has one to itself).
    PLANTED = [
        ("a cloud request reaching for the message box of the UI kit",
         [("services/http/CloudRequest.cpp", '#include "shell/popup/VQCommonShowDlg.h"\n')],
         ["services/http/CloudRequest.cpp:1: services layer includes shell/popup/VQCommonShowDlg.h of the uikit layer"]),
        ("an upward include in angle brackets, through the source root on the include path",
         [("services/http/CloudRequest.cpp", "#include <liveview/LiveViewFactory.h>\n"),
          ("camera/showmgr/CameraShowMgr.h", "#include <shell/popup/../popup/VQCommonShowDlg.h>\n")],
         ["services/http/CloudRequest.cpp:1: services layer includes liveview/LiveViewFactory.h of the pages layer",
          "camera/showmgr/CameraShowMgr.h:1: camera layer includes shell/popup/VQCommonShowDlg.h of the uikit layer"]),
        ("the kit knowing a page",
         [("shell/popup/VQCommonShowDlg.h", '#include "liveview/single/CameraShowOne.h"\n')],
         ["uikit layer includes liveview/single/CameraShowOne.h of the pages layer"]),
        ("pages including pages of their own or a higher level",
         [("liveview/page/UICameraShowMainWidget.cpp", '#include "cloud/page/UICloudStorageWatchMain.h"\n'),
          ("account/UIVQLogin.cpp", "#include <cloudbuy/window/UICloudStorageBuy.h>\n")],
         ["liveview/page/UICameraShowMainWidget.cpp:1: page liveview/ (level 2) uses cloud/ of a higher level (4)",
          "account/UIVQLogin.cpp:1: page account/ (level 1) uses cloudbuy/ of its own level (1)"]),
        ("settings and crypto using each other again",
         [("app/paths/DataPaths.cpp", '#include "app/crypto/CryptoHelpers.h"\n')],
         ["folders use each other: app/crypto/ <-> app/paths/"]),
        ("Qt in the engine, widgets in the foundation and in the camera's sound, a simulator using the client",
         [("pbase/PBThread.cpp", "#include <QString>\n"), ("app/paths/DataPaths.cpp", "#include <QWidget>\n"),
          ("camera/sound/SoundEngineAccess.cpp", "#include <QtWidgets/QLabel>\n"),
          ("tools/cloudsim/main.cpp", '#include "services/session/DeviceInfo.h"\n')],
         ["pbase/PBThread.cpp:1: the engine uses no Qt: <QString>",
          "app/paths/DataPaths.cpp:1: the foundation layer uses no Qt widgets here: <QWidget>",
          "camera/sound/SoundEngineAccess.cpp:1: the camera layer uses no Qt widgets here: <QtWidgets/QLabel>",
          "tools/cloudsim/main.cpp:1: tools layer includes services/session/DeviceInfo.h"]),
        ("a folder without a layer",
         [("newthing/Thing.cpp", "int x;\n")],
         ["newthing/Thing.cpp: in no layer"]),
        ("the services linking a page through a variable",
         [("services/CMakeLists.txt", "set(omd_more_libs omd_liveview)\n"
                                      "target_link_libraries(omd_services PUBLIC ${omd_more_libs})\n")],
         ["omd_services of the services layer links omd_liveview of the pages layer", "link circle:"]),
        ("links up and out of place: the camera sessions linking a page, the foundation linking the kit "
         "through an interface library of no layer, the purchase window linking the live view that opens "
         "it, Qt linked by the engine and widgets by the foundation, a library mixing layers, a simulator "
         "linking the client",
         [("camera/CMakeLists.txt", "target_link_libraries(omd_camera PUBLIC omd_liveview)\n"),
          ("app/CMakeLists.txt", "add_library(omd_more_links INTERFACE)\n"
                                 "target_link_libraries(omd_more_links INTERFACE omd_uikit)\n"
                                 "target_link_libraries(omd_foundation PUBLIC omd_more_links)\n"),
          ("cloudbuy/CMakeLists.txt", "target_link_libraries(omd_cloudbuy PUBLIC omd_liveview)\n"),
          ("pbase/CMakeLists.txt", "target_link_libraries(omd_pbase PRIVATE Qt5::Core)\n"),
          ("app/CMakeLists.txt", "target_link_libraries(omd_foundation PUBLIC Qt5::Widgets)\n"),
          ("platform/dsound/CMakeLists.txt", "target_sources(omd_dsound PRIVATE ${CMAKE_SOURCE_DIR}/app/paths/DataPaths.cpp)\n"),
          ("tools/cloudsim/CMakeLists.txt", "target_link_libraries(cloudsim PRIVATE omd_foundation)\n")],
         ["omd_camera of the camera layer links omd_liveview of the pages layer",
          "omd_foundation of the foundation layer links omd_uikit of the uikit layer through omd_more_links",
          "page cloudbuy/ (level 1) uses liveview/ of a higher level (2): omd_cloudbuy links omd_liveview",
          "omd_pbase of the engine layer links Qt5::Core",
          "omd_foundation of the foundation layer links Qt5::Widgets",
          "target omd_dsound mixes layers (platform: platform/dsound/",
          "cloudsim of the tools layer links omd_foundation of the foundation layer",
          "link circle:"]),
    ]

    def test_planted_faults_fail(self):
        for name, plants, expected in self.PLANTED:
            with self.subTest(name):
                code, out = self.plant_and_check(plants)
                self.assertEqual(code, 1, out)
                for line in expected:
                    self.assertIn(line, out)


if __name__ == "__main__":
    unittest.main()
