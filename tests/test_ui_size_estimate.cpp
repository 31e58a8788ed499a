// The estimated size as the user reads it: the label's states in both languages, the measured
// size of a video and of a picture, and the measuring ffmpeg ended by every change that makes
// its figure useless (an option, a new input, Start, closing the window).

#include "window_harness.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <map>
#include <memory>

namespace {

// Long enough for a real ffmpeg at the lowest priority on a loaded machine under the sanitizers.
constexpr int WAIT_MS = 120000;

using State = SizeEstimateLabel::State;

// The texts of the four states, in one language, for a first guess shown as `size`.
struct StateTexts {
    QString first_guess;
    QString first_guess_tip;
    QString measuring;
    QString unsure_tip;
    QString whole_tip;
};

StateTexts texts_for(const QString& language, const QString& size) {
    if (language == QLatin1String("fr"))
        return {"≈ " + size,
                "Première estimation d'après les débits. La taille est mesurée dès que les "
                "options restent inchangées un instant.",
                "≈ " + size + " · mesure en cours…",
                "Première estimation d'après les débits : la taille n'a pas pu être mesurée.",
                "Mesurée : toute la vidéo a été encodée avec ces réglages."};
    return {"≈ " + size,
            "First guess from the bitrates. The size is measured once the options stay "
            "unchanged for a moment.",
            "≈ " + size + " · measuring…",
            "First guess from the bitrates: the size could not be measured.",
            "Measured: the whole video was encoded with these settings."};
}

qint64 pid_in(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

} // namespace

class TestUiSizeEstimate : public QObject {
    Q_OBJECT

    QTemporaryDir media;
    QString clip_;                        // 3 s: measured whole
    QString long_clip_;                   // 12 s: sampled
    std::map<QString, MediaInfo> probed_; // each clip as ffprobe found it, once
    QString slow_;                        // an ffmpeg whose samples never end
    QString sample_pid_;                  // written by the slow ffmpeg's sample runs

    SampleJob job_for(const QString& clip, const QString& ffmpeg) const {
        SampleJob job;
        job.input_file = clip;
        job.source = probed_.at(clip);
        job.container = QStringLiteral("mp4");
        job.params.encoder = QStringLiteral("libx264");
        job.params.audio_codec = QStringLiteral("aac");
        job.params.video_bitrate = 300;
        job.params.audio_bitrate = 64;
        job.ffmpeg_path = ffmpeg;
        return job;
    }

    // Waits for the slow ffmpeg's sample to run, and returns its pid.
    qint64 running_sample() const {
        if (!QTest::qWaitFor([&] { return pid_in(sample_pid_) > 0; }, WAIT_MS))
            return 0;
        return pid_in(sample_pid_);
    }

private slots:
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        QVERIFY(media.isValid());
        ClipSpec spec;
        spec.seconds = 3;
        spec.size = QStringLiteral("160x120");
        clip_ = make_clip(media.path(), QStringLiteral("short.mp4"), spec);
        spec.seconds = 12;
        long_clip_ = make_clip(media.path(), QStringLiteral("long.mp4"), spec);
        // Probed here, where a probe that failed (a process Wine could not start) fails the
        // test with its reason instead of crashing it later.
        for (const QString& clip : {clip_, long_clip_}) {
            const std::optional<MediaInfo> info = VideoAnalyzer().analyze_video(clip);
            QVERIFY2(info.has_value(), qPrintable(clip));
            probed_.emplace(clip, *info);
        }
        sample_pid_ = media.filePath(QStringLiteral("sample.pid"));
        // Sample runs carry -benchmark; the conversion of Start does not.
        slow_ = write_fake_program(media.path(), QStringLiteral("ffmpeg"),
                                   QStringLiteral("when -benchmark\npid %1\nsleep 30000\n"
                                                  "otherwise\nsleep 30000\n")
                                       .arg(sample_pid_));
    }

    void init() { QFile::remove(sample_pid_); }

    void states_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("size"); // 9200000 bytes as the language writes them
        QTest::newRow("English") << "en"
                                 << "8.77 MB";
        QTest::newRow("French") << "fr"
                                << "8,77 Mo";
    }

    // First guess, measuring, measured and unsure, with the texts a user reads.
    void states() {
        QFETCH(QString, language);
        QFETCH(QString, size);
        const TranslationManager tr(language);
        const StateTexts expected = texts_for(language, size);
        SizeEstimateLabel label(tr);
        label.sampler().set_fixed_cost(0.1);        // the long clip is always sampled, however busy
        label.sampler().set_lowest_priority(false); // and gets its share of a busy machine

        label.show_first_guess(9200000, job_for(clip_, slow_));
        QCOMPARE(label.state(), State::FirstGuess);
        QCOMPARE(label.text(), expected.first_guess);
        QCOMPARE(label.toolTip(), expected.first_guess_tip);
        QTRY_COMPARE_WITH_TIMEOUT(label.state(), State::Measuring, WAIT_MS);
        QCOMPARE(label.text(), expected.measuring);
        QVERIFY(running_sample() > 0);

        // Stopped: the first guess stays, marked as such.
        label.stop();
        QCOMPARE(label.state(), State::Unsure);
        QCOMPARE(label.text(), expected.first_guess);
        QCOMPARE(label.toolTip(), expected.unsure_tip);

        // Nothing to measure with: the same at once.
        label.show_first_guess(9200000, std::nullopt);
        QCOMPARE(label.state(), State::Unsure);
        QCOMPARE(label.toolTip(), expected.unsure_tip);

        // Measured: the size alone, the tooltip telling how.
        label.show_first_guess(9200000, job_for(clip_, QStringLiteral("ffmpeg")));
        QTRY_COMPARE_WITH_TIMEOUT(label.state(), State::Measured, WAIT_MS);
        QVERIFY(!label.text().contains(u'≈'));
        QCOMPARE(label.toolTip(), expected.whole_tip);

        label.show_first_guess(9200000, job_for(long_clip_, QStringLiteral("ffmpeg")));
        QTRY_COMPARE_WITH_TIMEOUT(label.state(), State::Measured, WAIT_MS);
        QVERIFY2(label.toolTip().startsWith(language == "fr" ? "Mesurée : " : "Measured: ") &&
                     label.toolTip().contains(language == "fr" ? "conteneur" : "container") &&
                     label.toolTip().contains("00:00:12"), // the clip's duration
                 qPrintable(label.toolTip()));

        label.reset();
        QCOMPARE(label.state(), State::Empty);
        QVERIFY(label.text().isEmpty());
    }

    // A change of option ends the sample at once; the next one starts once the options are
    // still again. A new input, Start and closing end it as well, and Start lets none begin
    // while the conversion runs.
    void every_trigger_ends_the_sample_data() {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("option change") << "option";
        QTest::newRow("new input") << "input";
        QTest::newRow("start") << "start";
        QTest::newRow("close") << "close";
    }

    void every_trigger_ends_the_sample() {
        QFETCH(QString, trigger);
        WindowHarness window(Adapter::None, nullptr, slow_);
        window->label_estimated->sampler().set_fixed_cost(0.1); // no sample ended by the clock
        window->label_estimated->sampler().set_lowest_priority(false);
        window->show();
        window->label_output_folder->setText(window.dir.path());
        take_file(window, clip_);
        QCOMPARE(window->label_estimated->state(), State::FirstGuess);
        const qint64 sample = running_sample();
        QVERIFY(sample > 0);
        QCOMPARE(window->label_estimated->state(), State::Measuring);
        const QString folder = window->label_estimated->sampler().temporary_folder();
        QVERIFY(QFileInfo(folder).isDir());
        QFile::remove(sample_pid_);

        if (trigger == "option") {
            window->spin_video_bitrate->setValue(window->spin_video_bitrate->value() + 100);
            QCOMPARE(window->label_estimated->state(), State::FirstGuess);
        } else if (trigger == "input") {
            take_file(window, long_clip_);
        } else if (trigger == "start") {
            window->_start_conversion();
            QCOMPARE(window->label_estimated->state(), State::Unsure);
        } else {
            window->close();
        }
        QVERIFY(!is_process_running(sample));
        QVERIFY(!QFileInfo::exists(folder));

        if (trigger == "start") {
            QTest::qWait(SizeEstimateLabel::SETTLE_MS + 400);
            QVERIFY(!QFileInfo::exists(sample_pid_));
            QCOMPARE(window->label_estimated->state(), State::Unsure);
            window->converter.stop_conversion();
            window->current_worker->wait(10000);
        } else if (trigger != "close") {
            QVERIFY(running_sample() > 0); // measuring again once the options are still
        }
    }

    // A picture's size comes from converting it, off the interface thread.
    void a_picture_is_measured() {
        WindowHarness window;
        window->show();
        window->combo_mode->setCurrentIndex(window->combo_mode->findData("image"));
        const QString picture = write_plain_picture(media.path(), "photo.png", "PNG");
        take_file(window, picture);
        SizeEstimateLabel* label = window->label_image_estimated;
        QTRY_COMPARE_WITH_TIMEOUT(label->state(), State::Measured, WAIT_MS);
        const QString target = window->combo_image_format->currentData().toString();
        const QString written = window.dir.filePath("written." + target);
        window->image_converter.convert(picture, written, target);
        QCOMPARE(label->text(), VideoAnalyzer::format_size(QFileInfo(written).size()));
        QCOMPARE(label->toolTip(), window.text("estimate_image_measured_tip"));
    }
};

QTEST_MAIN(TestUiSizeEstimate)
#include "test_ui_size_estimate.moc"
