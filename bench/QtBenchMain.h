#pragma once
// The main of a benchmark that needs a QApplication: the user's files (Set.ini, lists, stores) go
// to a folder of this run, then the benchmarks run. The caller sets what else its environment
// needs (the Qt platform, SDL's drivers) before.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace omdbench {

inline int RunInQtApplication(int argc, char** argv) {
    QTemporaryDir root;
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace omdbench
