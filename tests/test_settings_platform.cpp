#include "core/platform/paths_platform.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Where the settings file lies and how its lines end, as each system has them: under
// %APPDATA% with CR LF on Windows, under ~/.config with LF on Linux.
class TestSettingsPlatform : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    QString expected_folder() const {
#ifdef Q_OS_WIN
        return home.filePath(QStringLiteral("Vantorq_Converter"));
#else
        return home.filePath(QStringLiteral(".config/Vantorq_Converter"));
#endif
    }

private slots:
    void init() {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        // As Windows writes it: backslashes.
        qputenv("APPDATA", QDir::toNativeSeparators(home.path()).toUtf8());
    }

    void the_folder_follows_the_system() {
        QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(platform_settings_directory())),
                 expected_folder());
    }

    void without_appdata_the_folder_is_relative() {
#ifndef Q_OS_WIN
        QSKIP("APPDATA means nothing outside Windows");
#endif
        qunsetenv("APPDATA");
        QCOMPARE(platform_settings_directory(), QStringLiteral("Vantorq_Converter"));
    }

    void saved_lines_end_as_the_system_ends_them() {
        SettingsManager settings;
        settings.set(QStringLiteral("theme"), "light");
        QFile file(expected_folder() + QStringLiteral("/settings.json"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.contains("\"theme\": \"light\""));
#ifdef Q_OS_WIN
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
        QVERIFY(bytes.count('\n') > 1);
#else
        QVERIFY(!bytes.contains('\r'));
#endif
        // Read back as written.
        QVERIFY(SettingsManager().get(QStringLiteral("theme")) == SettingsManager::Json("light"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsPlatform)
#include "test_settings_platform.moc"
