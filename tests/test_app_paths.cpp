/*
 * Checks where the program looks for its resources, which folder takes its error log and whether
 * it counts as installed. The tests build small folder trees in a QTemporaryDir, ask the functions
 * under test, and compare the answers with a path in that tree or with the per-user log folder. Qt
 * Test runs a slot ending in _data first and then its partner once per row, so the rows hold the
 * cases and the partner builds the tree.
 */
#include "core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// The user's own data folder, where the log goes when the program's folder takes none: the one
// the tests give on Linux; on Windows the one the system names (Qt asks it, not LOCALAPPDATA).
QString user_data_folder() {
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    // With the variable unset this is empty, and the expected log folder would then start at the
    // filesystem root.
    return qEnvironmentVariable("XDG_DATA_HOME");
#endif
}

// The per-user log folder: under the local application data on Windows, named like the settings
// folder.
QString user_logs_folder() {
#ifdef Q_OS_WIN
    return user_data_folder() + "/Vantorq_Converter/logs";
#else
    return user_data_folder() + "/vantorq-video-converter/logs";
#endif
}

} // namespace

class TestAppPaths : public QObject {
    Q_OBJECT

private slots:
    // Paths are relative to the temporary prefix. The root is the folder that holds "resources",
    // not "resources" itself: for a program in usr/bin the installed row expects
    // usr/share/vantorq-video-converter.
    void resource_root_data() {
        QTest::addColumn<QString>("executable_dir");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("root");
        QTest::newRow("build tree") << "build" << QStringList{"build/resources"} << "build";
        QTest::newRow("installed")
            << "usr/bin" << QStringList{"usr/share/vantorq-video-converter/resources"}
            << "usr/share/vantorq-video-converter";
        QTest::newRow("bin folder without installed data")
            << "opt/bin" << QStringList{"opt/bin/resources"} << "opt/bin";
        // The data folder alone is not enough: without "resources" in it the answer falls back to
        // the program's own folder.
        QTest::newRow("data folder without resources")
            << "usr/bin" << QStringList{"usr/share/vantorq-video-converter"} << "usr/bin";
        // Same data as in the installed row; only the folder's name differs, so the search in
        // share depends on "bin".
        QTest::newRow("data beside a folder not named bin")
            << "usr/tools" << QStringList{"usr/share/vantorq-video-converter/resources"}
            << "usr/tools";
    }
    void resource_root() {
        QFETCH(QString, executable_dir);
        QFETCH(QStringList, folders);
        QFETCH(QString, root);
        QTemporaryDir prefix;
        // Most rows list only the resource folders, so the program's folder has to be made here.
        QDir(prefix.path()).mkpath(executable_dir);
        for (const QString& folder : folders)
            QVERIFY(QDir(prefix.path()).mkpath(folder));
        // The leading :: reaches the function under test, which the slot of the same name hides
        // inside the class.
        QCOMPARE(::resource_root(prefix.filePath(executable_dir), "share/vantorq-video-converter"),
                 prefix.filePath(root));
    }

    void installed_data_folder_from_the_build_settings() {
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral(VTQ_DATA_SUBDIR "/resources")));
        QVERIFY(QDir(prefix.path()).mkpath("bin"));
        // The second argument is left out, so the default has to lead to the folder that
        // VTQ_DATA_SUBDIR names.
        QCOMPARE(::resource_root(prefix.filePath("bin")),
                 prefix.filePath(QStringLiteral(VTQ_DATA_SUBDIR)));
    }

    void error_log_beside_a_writable_root() {
        QTemporaryDir root;
        QCOMPARE(error_log_directory(root.path()), root.filePath("logs"));
        // Asking for the log folder must not create it.
        QVERIFY(!QFile::exists(root.filePath("logs")));
    }

    void error_log_in_a_root_still_to_be_created() {
        QTemporaryDir parent;
        const QString root = parent.filePath("not/yet/there");
        QCOMPARE(error_log_directory(root), root + "/logs");
    }

    void error_log_falls_back_to_the_user_data_folder() {
        // A root under a plain file can be neither written nor created, even by root.
        QTemporaryDir parent;
        QFile blocker(parent.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString user_logs = user_logs_folder();
        QCOMPARE(error_log_directory(blocker.fileName() + "/share"), user_logs);
        // Nor can a "logs" that is a plain file.
        QFile logs_file(parent.filePath("logs"));
        QVERIFY(logs_file.open(QIODevice::WriteOnly));
        logs_file.close();
        // This root is itself writable, so only the plain file in the way of the folder can cause
        // the fallback.
        QCOMPARE(error_log_directory(parent.path()), user_logs);
    }

    // An installed program writes nothing beside itself, whatever the folder's rights say.
    void installed_program_logs_in_the_user_folder() {
        QTemporaryDir root;
        QCOMPARE(error_log_directory(root.path(), true), user_logs_folder());
    }

    // An empty executable_dir puts the program in the prefix itself. Resources beside the program
    // or a bare "bin" do not make it installed.
    void install_kind_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("executable_dir");
        QTest::addColumn<bool>("installed");
        QTest::newRow("build tree") << QStringList{"resources"} << QStringList{} << "" << false;
        QTest::newRow("bin without data") << QStringList{"bin"} << QStringList{} << "bin" << false;
        QTest::newRow("prefix with data")
            << QStringList{"bin", QStringLiteral(VTQ_DATA_SUBDIR "/resources")} << QStringList{}
            << "bin" << true;
#ifdef Q_OS_WIN
        QTest::newRow("installer's folder")
            << QStringList{"resources"} << QStringList{"uninstall.exe"} << "" << true;
#endif
    }
    void install_kind() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, executable_dir);
        QFETCH(bool, installed);
        QTemporaryDir prefix;
        for (const QString& folder : folders)
            QVERIFY(QDir(prefix.path()).mkpath(folder));
        for (const QString& name : files) {
            QFile file(prefix.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(is_installed_program(QDir(prefix.path()).filePath(executable_dir)), installed);
    }

    void error_log_falls_back_from_a_read_only_root() {
#ifdef Q_OS_WIN
        QSKIP("a Windows folder's read-only flag does not keep new files out");
#else
        // Permission bits do not hold root back, so the folder would still count as writable.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
#endif
        QTemporaryDir root;
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner));
        // The answer is kept and the rights are given back before any check, because a failing
        // QCOMPARE returns at once and would leave the folder read-only.
        const QString directory = error_log_directory(root.path());
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(directory, user_logs_folder());
        QVERIFY(!directory.startsWith(root.path()));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
