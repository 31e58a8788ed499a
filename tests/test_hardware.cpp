/*
 * Checks hardware detection from its text parsers up to the finished choice of encoder and thread
 * count. Most tests take a HardwareFacilities value from test_machine, replace single facilities
 * with lambdas or with fake programs in a temporary folder, and build a HardwareDetector from it,
 * which detects in its constructor unless told Detection::Later. The fake ffmpeg logs its calls,
 * so a test can check what was asked as well as what was answered. Standard output is captured
 * around the failing cases, because the diagnostic line is part of the expected result. A few
 * tests ask the real ffmpeg and the machine they run on.
 */
#include "core/hardware.h"
#include "core/process_runner.h"
#include "stdout_capture.h"
#include "test_machine.h"
#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace {

const QString kNvidia = QStringLiteral("NVIDIA Corporation GA106 [GeForce RTX 3060]");
const QString kAmd =
    QStringLiteral("Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800 XT]");
const QString kIntel = QStringLiteral("Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]");
// No vendor is recognised in this name, which gives the in-between state: an adapter is available,
// but vendor and encoder stay unset.
const QString kUnknown = QStringLiteral("Red Hat, Inc. Virtio 1.0 GPU");

// The time limit given to a command that hangs, which the test then waits out in full.
constexpr int kHangLimitMs = 1000;

// What the code under test writes on standard output while `action` runs.
QString captured_stdout(const std::function<void()>& action) {
    StdoutCapture output;
    action();
    return output.take();
}

// The encoders that the fake ffmpeg in `dir` was asked to probe, in order.
QStringList probed_encoders(const QString& dir) {
    QFile log(dir + QStringLiteral("/calls.log"));
    QStringList probed;
    // Without a log the fake ffmpeg was never started, which counts here as nothing probed and not
    // as an error.
    if (!log.open(QIODevice::ReadOnly))
        return probed;
    for (const QString& call : split_lines(QString::fromUtf8(log.readAll()))) {
        const QStringList words = call.split(u' ');
        // A probe names its encoder in the word after -c:v. The listing call "-hide_banner
        // -encoders" has no such word, so indexOf gives -1 and the call is left out; the size
        // check covers a call that ends in -c:v.
        const qsizetype codec = words.indexOf(QStringLiteral("-c:v"));
        if (codec >= 0 && codec + 1 < words.size())
            probed.append(words.at(codec + 1));
    }
    return probed;
}

// Replaces `path` with a file that no system runs: text, and no permission to execute it.
bool write_not_a_program(const QString& path) {
    QFile file(path);
    // Truncate drops a longer fake program written there before. Unix refuses the file for its
    // missing execute bit, while Windows does not go by that bit and refuses it because text is no
    // executable image.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write("not a program") > 0 &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// A std::set iterates in ascending order, so the expected lists in the tables have to be written
// in that order too, as in "aac", "h264_qsv", "libx264".
QStringList sorted(const std::set<QString>& names) {
    return QStringList(names.begin(), names.end());
}

} // namespace

// The class has no data members: each slot builds the folder, facilities and detector it needs, so
// nothing passes from one row or slot to the next and each can be run alone.
class TestHardware : public QObject {
    Q_OBJECT

private slots:
    void reads_the_encoder_listing_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("encoders");
        QTest::newRow("empty") << "" << QStringList{};
        // The legend line "V..... = Video" has the shape of an encoder line, flags and then a
        // name. A parser that simply took the second word would report an encoder called "=".
        QTest::newRow("heading and separator only")
            << "Encoders:\n V..... = Video\n A..... = Audio\n ------\n"
            << QStringList{};
        QTest::newRow("ffmpeg's layout")
            << "Encoders:\n V..... = Video\n ------\n"
               " V....D libx264              libx264 H.264 / AVC (codec h264)\n"
               " V..... h264_qsv             H.264 (Intel Quick Sync Video acceleration)\n"
               " A....D aac                  AAC (Advanced Audio Coding)\n"
            << QStringList{"aac", "h264_qsv", "libx264"};
        // A lone CR must end a line just as CR LF does, and tabs must separate words just as
        // spaces do. "garbage" has no second word to take, and the line that begins with dashes
        // must not yield "V....".
        QTest::newRow("odd lines: single words, blanks, tabs, CR LF and CR ends")
            << "garbage\r\n\r\n   \t \r\tV....D\tmpeg4\tMPEG-4 part 2\r\n V..... libvpx-vp9\r"
               "------ V.... ignored\n"
            << QStringList{"libvpx-vp9", "mpeg4"};
    }
    void reads_the_encoder_listing() {
        QFETCH(QString, output);
        QFETCH(QStringList, encoders);
        QCOMPARE(sorted(parse_encoder_listing(output)), encoders);
    }

    void classifies_adapter_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("encoder");
        QTest::newRow("nvidia") << kNvidia << "nvidia"
                                << "h264_nvenc";
        QTest::newRow("amd") << kAmd << "amd"
                             << "h264_amf";
        QTest::newRow("radeon alone") << "ATI Radeon HD 5450"
                                      << "amd"
                                      << "h264_amf";
        QTest::newRow("intel") << kIntel << "intel"
                               << "h264_qsv";
        // Two vendor words occur in this name, and the answer is still one vendor with the encoder
        // that belongs to it.
        QTest::newRow("nvidia named before intel wins") << "NVIDIA on Intel board"
                                                        << "nvidia"
                                                        << "h264_nvenc";
        QTest::newRow("none of the vendors") << kUnknown << ""
                                             << "";
    }
    void classifies_adapter_names() {
        QFETCH(QString, name);
        QFETCH(QString, vendor);
        QFETCH(QString, encoder);
        const GpuInfo info = gpu_info_from_adapter_name(name);
        QVERIFY(info.available);
        QCOMPARE(info.model, std::optional<QString>(name));
        // value_or turns a missing vendor into an empty string, which an empty but present vendor
        // would match as well; the has_value check below tells the two apart.
        QCOMPARE(info.vendor.value_or(QString()), vendor);
        QCOMPARE(info.encoder.value_or(QString()), encoder);
        QCOMPARE(info.vendor.has_value(), !vendor.isEmpty());
    }

    void reads_the_wmic_output_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("model");
        // Redirected wmic output pads its names and ends lines with an extra carriage return. The
        // model is a general label for the vendor, not the adapter name that stands in the text.
        QTest::newRow("nvidia") << "Name  \r\r\nNVIDIA GeForce RTX 3060  \r\r\n"
                                << "nvidia"
                                << "NVIDIA GPU";
        // Intel stands first in the text and nvidia is still expected, so the answer follows a
        // ranking of vendors and not the order of the lines.
        QTest::newRow("intel and nvidia: nvidia first")
            << "Name\r\r\nIntel(R) UHD Graphics 630\r\r\nNVIDIA GeForce GTX 1650\r\r\n"
            << "nvidia"
            << "NVIDIA GPU";
        QTest::newRow("amd") << "Name\r\nAMD Radeon(TM) Graphics\r\n"
                             << "amd"
                             << "AMD GPU";
        QTest::newRow("radeon, any case") << "Name\r\nRADEON RX 580\r\n"
                                          << "amd"
                                          << "AMD GPU";
        QTest::newRow("intel") << "Name\r\nIntel(R) Iris(R) Xe Graphics\r\n"
                               << "intel"
                               << "Intel GPU";
        QTest::newRow("basic display only") << "Name\r\nMicrosoft Basic Display Adapter\r\n"
                                            << ""
                                            << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void reads_the_wmic_output() {
        QFETCH(QString, output);
        QFETCH(QString, vendor);
        QFETCH(QString, model);
        const GpuInfo info = gpu_info_from_wmic_output(output);
        // Here an adapter counts as available only if its vendor is recognised: "Microsoft Basic
        // Display Adapter" gives no GPU at all. gpu_info_from_adapter_name differs, as it reports
        // an unknown adapter as available.
        QCOMPARE(info.available, !vendor.isEmpty());
        QCOMPARE(info.vendor.value_or(QString()), vendor);
        QCOMPARE(info.model.value_or(QString()), model);
        QCOMPARE(info.encoder.has_value(), !vendor.isEmpty());
        // Reading the text runs no probe, so the encoder named for the vendor is only a candidate
        // and nothing is marked usable yet.
        QVERIFY(info.available_encoders.isEmpty());
    }

    // "listed" is what the fake ffmpeg names in its listing and "working" is what it opens when
    // probed. A hardware encoder is expected only if the GPU is wanted, the first adapter's vendor
    // has an encoder for the codec, and that encoder is in both lists.
    void selects_the_encoder_data() {
        QTest::addColumn<QStringList>("adapters");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("working");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("use_gpu");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<bool>("gpu_used");
        const QStringList nvenc = {"h264_nvenc", "hevc_nvenc"};
        const QStringList h264_nvenc = {"h264_nvenc"};
        const QStringList none;
        QTest::newRow("no adapter")
            << none << nvenc << nvenc << "h264" << true << "libx264" << false;
        QTest::newRow("no adapter, h265")
            << none << nvenc << nvenc << "h265" << true << "libx265" << false;
        QTest::newRow("unknown adapter")
            << QStringList{kUnknown} << nvenc << nvenc << "h264" << true << "libx264" << false;
        QTest::newRow("nvidia, h264 opens") << QStringList{kNvidia} << nvenc << h264_nvenc << "h264"
                                            << true << "h264_nvenc" << true;
        // The choice is made for each codec: h264_nvenc opens on this machine, but hevc_nvenc does
        // not, so h265 goes to libx265 in software.
        QTest::newRow("nvidia, hevc listed but fails its probe")
            << QStringList{kNvidia} << nvenc << h264_nvenc << "h265" << true << "libx265" << false;
        QTest::newRow("gpu not wanted")
            << QStringList{kNvidia} << nvenc << nvenc << "h264" << false << "libx264" << false;
        // h264_qsv would open if it were probed, but the listing does not name it, so it must not
        // be chosen.
        QTest::newRow("intel, h264_qsv not listed")
            << QStringList{kIntel} << QStringList{"hevc_qsv"} << QStringList{"h264_qsv", "hevc_qsv"}
            << "h264" << true << "libx264" << false;
        QTest::newRow("intel, hevc_qsv")
            << QStringList{kIntel} << QStringList{"hevc_qsv"} << QStringList{"hevc_qsv"} << "h265"
            << true << "hevc_qsv" << true;
        QTest::newRow("amd, hevc_amf")
            << QStringList{kAmd} << QStringList{"h264_amf", "hevc_amf"}
            << QStringList{"h264_amf", "hevc_amf"} << "h265" << true << "hevc_amf" << true;
        QTest::newRow("vp9 has no hardware encoder")
            << QStringList{kNvidia} << nvenc << nvenc << "vp9" << true << "libvpx-vp9" << false;
        // Two codecs without a hardware choice end differently: mpeg4 comes back under its own
        // name, whereas the unknown prores below becomes libx264.
        QTest::newRow("mpeg4 has no entry")
            << QStringList{kNvidia} << nvenc << nvenc << "mpeg4" << true << "mpeg4" << false;
        QTest::newRow("unknown codec")
            << QStringList{kNvidia} << nvenc << nvenc << "prores" << true << "libx264" << false;
    }
    void selects_the_encoder() {
        QFETCH(QStringList, adapters);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, working);
        QFETCH(QString, codec);
        QFETCH(bool, use_gpu);
        QFETCH(QString, encoder);
        QFETCH(bool, gpu_used);
        QTemporaryDir dir;
        const HardwareDetector detector(
            test_machine(adapters, write_encoder_ffmpeg(dir.path(), listed, working)));
        QCOMPARE(detector.get_ffmpeg_encoder(codec, use_gpu), std::make_pair(encoder, gpu_used));
        // supports_hardware_encoding is not told whether the GPU is wanted. In the row "gpu not
        // wanted" h264_nvenc works while gpu_used is false, so the two can be compared only when
        // use_gpu is true.
        if (use_gpu)
            QCOMPARE(detector.supports_hardware_encoding(codec), gpu_used);
    }

    void probes_only_the_vendors_listed_encoders_data() {
        QTest::addColumn<QStringList>("adapters");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("working");
        QTest::addColumn<QStringList>("probed");
        QTest::addColumn<QStringList>("usable");
        const QStringList all = {"h264_nvenc", "hevc_nvenc", "h264_amf",
                                 "hevc_amf",   "h264_qsv",   "hevc_qsv"};
        QTest::newRow("nvidia, only h264 opens")
            << QStringList{kNvidia} << all << QStringList{"h264_nvenc"}
            << QStringList{"h264_nvenc", "hevc_nvenc"} << QStringList{"h264_nvenc"};
        // The first adapter alone decides. All six encoders are listed and would open, yet only
        // the two Intel ones may be probed, although an NVIDIA adapter comes second.
        QTest::newRow("first adapter only")
            << QStringList{kIntel, kNvidia} << all << all << QStringList{"h264_qsv", "hevc_qsv"}
            << QStringList{"h264_qsv", "hevc_qsv"};
        // The listing limits the probes: both AMD encoders would open, but as ffmpeg names
        // neither, no probe is started.
        QTest::newRow("amd, nothing listed")
            << QStringList{kAmd} << QStringList{} << all << QStringList{} << QStringList{};
        QTest::newRow("unknown adapter")
            << QStringList{kUnknown} << all << all << QStringList{} << QStringList{};
        QTest::newRow("no adapter")
            << QStringList{} << all << all << QStringList{} << QStringList{};
    }
    void probes_only_the_vendors_listed_encoders() {
        QFETCH(QStringList, adapters);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, working);
        QFETCH(QStringList, probed);
        QFETCH(QStringList, usable);
        QTemporaryDir dir;
        // Detection has ended when the constructor returns, so the log read next already holds
        // each probe. The folder is declared before the detector because the fake ffmpeg has to
        // exist while the constructor runs it.
        const HardwareDetector detector(
            test_machine(adapters, write_encoder_ffmpeg(dir.path(), listed, working)));
        // The checks run side by side, so in no set order.
        QStringList asked = probed_encoders(dir.path());
        asked.sort();
        QCOMPARE(asked, probed);
        // This list is compared unsorted. The probes may finish in any order, but h264 must still
        // come before hevc in the result.
        QCOMPARE(detector.gpu_info.available_encoders, usable);
        QCOMPARE(sorted(detector.get_available_gpu_encoders()), usable);
        // For a hardware encoder, available means that its probe opened, not that it was listed:
        // in the first row hevc_nvenc is listed, and the answer must be no.
        for (const QString& encoder : listed)
            QCOMPARE(detector.is_encoder_available(encoder), usable.contains(encoder));
        // The software encoders must be available in every row, whether or not the adapter is
        // known and whatever its probes gave.
        for (const QString& encoder : kSoftwareEncoders)
            QVERIFY(detector.is_encoder_available(encoder));
        QVERIFY(!detector.is_encoder_available(QStringLiteral("libaom-av1")));
    }

    void probes_one_frame_of_a_size_hardware_encoders_accept() {
        QTemporaryDir dir;
        const HardwareDetector detector(test_machine(
            {kNvidia}, write_encoder_ffmpeg(dir.path(), {"h264_nvenc"}, {"h264_nvenc"})));
        QFile log(dir.path() + QStringLiteral("/calls.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The listing has to come first, since it decides what is probed. With one encoder listed
        // exactly one probe follows, so the order of the log is fixed here. The probe encodes a
        // single black frame of 256x256 and sends it to the null muxer, so no file is written. The
        // whole command line is compared, and a change to any argument has to be repeated here.
        QCOMPARE(
            split_lines(QString::fromUtf8(log.readAll())),
            QStringList({"-hide_banner -encoders",
                         "-hide_banner -loglevel error -f lavfi -i "
                         "color=c=black:s=256x256:r=1 -frames:v 1 -c:v h264_nvenc -f null -"}));
    }

    void probes_with_the_real_ffmpeg_data() {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<bool>("opens");
        QTest::newRow("libx264") << "libx264" << true;
        QTest::newRow("libx265") << "libx265" << true;
        QTest::newRow("libvpx-vp9") << "libvpx-vp9" << true;
        QTest::newRow("unknown encoder") << "no_such_encoder" << false;
    }
    void probes_with_the_real_ffmpeg() {
        VTQ_REQUIRE_FFMPEG();
        QFETCH(QString, encoder);
        QFETCH(bool, opens);
        // A failing inner QCOMPARE leaves only the lambda, after which the outer one still checks
        // the text. An unknown encoder is an ordinary no, so it must print nothing, just like one
        // that opens.
        QCOMPARE(captured_stdout([&] {
                     QCOMPARE(probe_encoder("ffmpeg", encoder, nullptr, kPatientDetectionMs),
                              opens);
                 }),
                 QString());
    }

    void a_hardware_encoder_that_cannot_open_here_is_unusable() {
        VTQ_REQUIRE_FFMPEG();
        // With a real NVIDIA device h264_nvenc could open, and the expectations below would no
        // longer hold.
        if (QFile::exists(QStringLiteral("/dev/nvidia0")))
            QSKIP("this machine has an NVIDIA device");
        const HardwareDetector detector(test_machine({kNvidia}, QStringLiteral("ffmpeg")));
        // The list of usable encoders would also be empty if the listing itself had failed.
        // Finding libx264 proves that ffmpeg ran and was read, so the empty list below really
        // comes from the probe.
        if (!detector.is_encoder_available(QStringLiteral("libx264")))
            QFAIL("the real ffmpeg lists no libx264");
        // A failed probe takes away the encoder but not the adapter: the vendor stays known while
        // the choice for h264 falls back to libx264.
        QCOMPARE(detector.gpu_info.vendor, std::optional<QString>(QStringLiteral("nvidia")));
        QVERIFY(detector.gpu_info.available_encoders.isEmpty());
        QVERIFY(!detector.is_encoder_available(QStringLiteral("h264_nvenc")));
        QCOMPARE(detector.get_ffmpeg_encoder(QStringLiteral("h264")),
                 std::make_pair(QStringLiteral("libx264"), false));
    }

    void probe_failures_data() {
        QTest::addColumn<QString>("body"); // empty: the program is missing
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("diagnostic");
        QTest::newRow("opens") << "exit 0" << true << "";
        // In a body, the doubled backslash leaves \n as an escape within the text to print, while
        // the single one is a real line end. This program therefore has two commands, err and
        // exit.
        QTest::newRow("refuses") << "err refused\\n\nexit 1" << false << "";
        QTest::newRow("missing program") << "" << false << "";
        // Of these failures only the crash prints a diagnostic. A refusal, a missing program and a
        // timeout are plain "no" answers and stay silent.
        QTest::newRow("crashes") << "crash" << false << "Erreur vérification encodeur h264_nvenc: ";
        QTest::newRow("hangs past its time limit") << "sleep 30000" << false << "";
    }
    void probe_failures() {
        QFETCH(QString, body);
        QFETCH(bool, opens);
        QFETCH(QString, diagnostic);
        QTemporaryDir dir;
        const QString program =
            body.isEmpty() ? dir.filePath(QStringLiteral("ffmpeg"))
                           : write_fake_program(dir.path(), QStringLiteral("ffmpeg"), body);
        const bool hangs = body.startsWith(QLatin1String("sleep"));
        // Starts as the wrong answer, so the comparison below fails if the probe never sets it.
        bool opened = !opens;
        const QString output = captured_stdout([&] {
            // Only the hanging program gets the short limit, as its full length is spent waiting.
            // The others get the patient one, so that a slow machine does not turn a working probe
            // into a timeout.
            opened = probe_encoder(program, QStringLiteral("h264_nvenc"), nullptr,
                                   hangs ? kHangLimitMs : kPatientDetectionMs);
        });
        QCOMPARE(opened, opens);
        // Only the start of the diagnostic is compared, as the row gives just the fixed part
        // before the error text. The count of line ends below makes sure that exactly one line was
        // printed.
        QVERIFY2(diagnostic.isEmpty() ? output.isEmpty() : output.startsWith(diagnostic),
                 qPrintable(output));
        QCOMPARE(output.count(u'\n'), diagnostic.isEmpty() ? 0 : 1);
    }

    void listing_failures_data() {
        QTest::addColumn<QString>("body"); // empty: the program is missing
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QStringList>("encoders");
        QTest::addColumn<QString>("diagnostic");
        QTest::newRow("missing program") << "" << true << QStringList{} << "";
        // A missing ffmpeg is silent, but one that is present and cannot be started is reported.
        QTest::newRow("not executable")
            << "exit 0" << false << QStringList{} << "Erreur détection encodeurs FFmpeg: ";
        // The exit code does not decide whether the listing counts: what was printed before "exit
        // 1" is still read, and nothing is reported.
        QTest::newRow("non-zero exit, listing still read")
            << "out  V..... libx264 x\\n\nexit 1" << true << QStringList{"libx264"} << "";
        QTest::newRow("odd lines")
            << "out Encoders:\\r\\n\\r\\nnoise\\r\\n ------\\r\\n V.... mpeg4 m\\r\\n"
            << true << QStringList{"mpeg4"} << "";
        // Unlike a probe that times out, a listing that times out prints a diagnostic.
        QTest::newRow("hangs past its time limit")
            << "sleep 30000" << true << QStringList{} << "Erreur détection encodeurs FFmpeg: ";
    }
    void listing_failures() {
        QFETCH(QString, body);
        QFETCH(bool, executable);
        QFETCH(QStringList, encoders);
        QFETCH(QString, diagnostic);
        QTemporaryDir dir;
        QString program = program_path(dir.path(), QStringLiteral("ffmpeg"));
        if (!body.isEmpty())
            program = write_fake_program(dir.path(), QStringLiteral("ffmpeg"), body);
        // This step has to follow the writing of the fake program, which it replaces at the same
        // path; done the other way round, the fake would be written over it and would run.
        if (!executable) // a file that is there but runs on no system
            QVERIFY(write_not_a_program(program));
        // With no adapter no encoder is probed, so the captured text can only come from the
        // listing.
        HardwareFacilities machine = test_machine({}, program);
        if (body.startsWith(QLatin1String("sleep")))
            machine.command_time_limit_ms = kHangLimitMs;
        // The optional lets the detector be built inside the capture, where its constructor
        // prints, and still be questioned after the capture has ended.
        std::optional<HardwareDetector> detector;
        const QString output = captured_stdout([&] { detector.emplace(machine); });
        QVERIFY2(diagnostic.isEmpty() ? output.isEmpty() : output.startsWith(diagnostic),
                 qPrintable(output));
        QCOMPARE(output.count(u'\n'), diagnostic.isEmpty() ? 0 : 1);
        for (const QString& encoder : encoders)
            QVERIFY(detector->is_encoder_available(encoder));
        // Checks the other direction as well: after a failed listing libx264 must not be reported,
        // so it is not simply taken for granted.
        QCOMPARE(detector->is_encoder_available(QStringLiteral("libx264")),
                 encoders.contains(QStringLiteral("libx264")));
    }

    void detects_the_adapter_data() {
        QTest::addColumn<int>("status"); // platform::AdapterListing::Status
        QTest::addColumn<QStringList>("adapters");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("wmic"); // the fake wmic's body; empty: missing
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("model"); // empty: no adapter
        QTest::addColumn<QString>("diagnostic");
        using Status = platform::AdapterListing::Status;
        // The status travels through the table as an int and is cast back to the enum where the
        // fake listing is built.
        const int ok = int(Status::Listed);
        const QString nvidia_wmic = "out Name\\r\\r\\nNVIDIA GeForce RTX 3060\\r\\r\\n";
        // The fake wmic would name an NVIDIA card in this row and the two after it. The empty
        // result shows that wmic has no say when the system is not Windows.
        QTest::newRow("facility absent, not Windows")
            << int(Status::Absent) << QStringList{} << "Linux" << nvidia_wmic << ""
            << ""
            << "";
        QTest::newRow("no adapter, not Windows")
            << ok << QStringList{} << "Linux" << nvidia_wmic << ""
            << ""
            << "";
        QTest::newRow("enumeration fails")
            << int(Status::Failed) << QStringList{} << "Linux" << nvidia_wmic << ""
            << ""
            << "Erreur détection GPU: no PCI access";
        QTest::newRow("first adapter decides") << ok << QStringList{kIntel, kNvidia} << "Linux"
                                               << nvidia_wmic << "intel" << kIntel << "";
        // An adapter that was listed but not recognised still counts as found. The vendor stays
        // empty even on Windows, where the fake wmic would have answered nvidia.
        QTest::newRow("unknown adapter: no fallback")
            << ok << QStringList{kUnknown} << "Windows" << nvidia_wmic << "" << kUnknown << "";
        QTest::newRow("Windows fallback")
            << ok << QStringList{} << "Windows" << nvidia_wmic << "nvidia"
            << "NVIDIA GPU"
            << "";
        // An absent facility leads to the fallback just as an empty listing does, and the output
        // of wmic is used even though it exits with 1.
        QTest::newRow("Windows fallback after an absent facility")
            << int(Status::Absent) << QStringList{} << "Windows"
            << "out Name\\r\\nAMD Radeon RX 580\\r\\n\nexit 1"
            << "amd"
            << "AMD GPU"
            << "";
        QTest::newRow("Windows fallback finds nothing") << ok << QStringList{} << "Windows"
                                                        << "out Microsoft Basic Display Adapter\\n"
                                                        << ""
                                                        << ""
                                                        << "";
        // A wmic that cannot be started is reported, whereas one that runs and names no known
        // vendor, as in the row above, is not.
        QTest::newRow("wmic missing") << ok << QStringList{} << "Windows"
                                      << ""
                                      << ""
                                      << ""
                                      << "Erreur détection GPU fallback: ";
    }
    void detects_the_adapter() {
        QFETCH(int, status);
        QFETCH(QStringList, adapters);
        QFETCH(QString, system);
        QFETCH(QString, wmic);
        QFETCH(QString, vendor);
        QFETCH(QString, model);
        QFETCH(QString, diagnostic);
        QTemporaryDir dir;
        // There is no ffmpeg at this path, and a missing ffmpeg is silent, so the text captured
        // below belongs to the adapter detection alone.
        HardwareFacilities facilities = test_machine({}, dir.filePath(QStringLiteral("no-ffmpeg")));
        facilities.list_adapters = [=] {
            platform::AdapterListing listing;
            listing.names = adapters;
            listing.status = platform::AdapterListing::Status(status);
            if (listing.status == platform::AdapterListing::Status::Failed)
                listing.error_description = QStringLiteral("no PCI access");
            return listing;
        };
        facilities.system_name = [=] {
            return system;
        };
        facilities.wmic_program =
            wmic.isEmpty() ? dir.filePath(QStringLiteral("wmic"))
                           : write_fake_program(dir.path(), QStringLiteral("wmic"), wmic);
        std::optional<HardwareDetector> detector;
        const QString output = captured_stdout([&] { detector.emplace(facilities); });
        QVERIFY2(diagnostic.isEmpty() ? output.isEmpty() : output.startsWith(diagnostic),
                 qPrintable(output));
        const GpuInfo& gpu = detector->gpu_info;
        // Availability follows the model and not the vendor: the row with the unknown adapter
        // expects a GPU that is available, has a model and has no vendor.
        QCOMPARE(gpu.available, !model.isEmpty());
        QCOMPARE(gpu.vendor.value_or(QString()), vendor);
        QCOMPARE(gpu.vendor.has_value(), !vendor.isEmpty());
        QCOMPARE(gpu.encoder.has_value(), !vendor.isEmpty());
        QCOMPARE(gpu.model.value_or(QString()), model);
        QCOMPARE(detector->is_gpu_available(), gpu.available);
        QCOMPARE(detector->get_gpu_name(), gpu.available ? gpu.model : std::nullopt);
        QVERIFY(gpu.available_encoders.isEmpty()); // no ffmpeg: nothing is usable
    }

    void detects_the_processor_data() {
        QTest::addColumn<bool>("counter");
        QTest::addColumn<int>("physical"); // -1: the counter cannot tell
        QTest::addColumn<int>("logical");  // -1: the counter cannot tell
        QTest::addColumn<int>("system_logical");
        QTest::addColumn<bool>("description_fails");
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("threads");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("recommended");
        // One thread is kept back, but the recommendation never falls below one: 8 threads give 7,
        // 3 give 2, 2 give 1, and 1 stays 1. The system's own count of 3 is ignored here because
        // the counter answered.
        QTest::newRow("counted") << true << 4 << 8 << 3 << false << 4 << 8 << "Test CPU" << 7;
        // Covers both ways of not knowing: the physical count is missing and the logical one is 0.
        // Each becomes 1, and the system's count of 3 is not used in their place.
        QTest::newRow("counter cannot tell")
            << true << -1 << 0 << 3 << false << 1 << 1 << "Test CPU" << 1;
        // Without a counter the system's count of 3 serves for both cores and threads. The 4 and 8
        // in this row are never handed to the detector.
        QTest::newRow("no counter") << false << 4 << 8 << 3 << false << 3 << 3 << "Test CPU" << 2;
        QTest::newRow("no counter, system cannot tell")
            << false << 4 << 8 << 0 << false << 1 << 1 << "Test CPU" << 1;
        QTest::newRow("two threads") << true << 1 << 2 << 2 << false << 1 << 2 << "Test CPU" << 1;
        QTest::newRow("description fails")
            << true << 4 << 8 << 8 << true << 4 << 8 << "Unknown" << 7;
    }
    void detects_the_processor() {
        QFETCH(bool, counter);
        QFETCH(int, physical);
        QFETCH(int, logical);
        QFETCH(int, system_logical);
        QFETCH(bool, description_fails);
        QFETCH(int, cores);
        QFETCH(int, threads);
        QFETCH(QString, model);
        QFETCH(int, recommended);
        const auto count = [](int value) {
            // Only a negative number becomes a missing value; 0 is passed on as a real answer that
            // the detector has to raise to 1.
            return value < 0 ? std::nullopt : std::optional<int>(value);
        };
        HardwareFacilities facilities = test_machine({}, QStringLiteral("/nonexistent/ffmpeg"));
        // An empty facility stands for a system that has no counter, and the detector then relies
        // on logical_processor_count below.
        facilities.count_processors = nullptr;
        if (counter)
            facilities.count_processors = [=] {
                return platform::ProcessorCounts{count(physical), count(logical)};
            };
        facilities.logical_processor_count = [=] {
            return system_logical;
        };
        if (description_fails)
            facilities.processor_description = [] {
                return std::optional<QString>();
            };
        const HardwareDetector detector(facilities);
        QCOMPARE(detector.cpu_info.cores, cores);
        QCOMPARE(detector.cpu_info.threads, threads);
        QCOMPARE(detector.cpu_info.model, model);
        QCOMPARE(detector.get_optimal_threads(), recommended);
    }

    void the_thread_count_follows_the_affinity_mask_data() {
        QTest::addColumn<int>("usable"); // what the affinity query says; 0: it cannot tell
        QTest::addColumn<int>("recommended");
        // The recommendation is one less than the usable count, with 1 as the least: 8 gives 7, 6
        // gives 5, and 1 stays 1. A 0 means unknown, so the 8 threads of the machine are used
        // instead and give 7.
        QTest::newRow("every processor") << 8 << 7;
        QTest::newRow("six of eight (taskset, a container's CPU set)") << 6 << 5;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("cannot tell: every processor") << 0 << 7;
    }
    void the_thread_count_follows_the_affinity_mask() {
        QFETCH(int, usable);
        QFETCH(int, recommended);
        HardwareFacilities facilities = test_machine({}, QStringLiteral("/nonexistent/ffmpeg"));
        facilities.usable_processor_count = [usable] {
            return usable;
        };
        const HardwareDetector detector(facilities);
        // The reported thread count describes the machine and stays at 8 in every row; only the
        // recommendation follows the mask.
        QCOMPARE(detector.cpu_info.threads, 8);
        QCOMPARE(detector.get_optimal_threads(), recommended);
    }

    void reads_this_process_affinity() {
#ifdef Q_OS_LINUX
        // The thread that reads the mask is bound to one processor, as taskset would bind it.
        cpu_set_t saved;
        // The current mask is kept so that it can be put back. The 0 means the calling thread.
        QCOMPARE(sched_getaffinity(0, sizeof saved, &saved), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first processor that the saved mask allows. Processor 0 may lie outside it,
        // for example in a container, and binding to a processor that is not allowed fails.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        const int usable = platform::usable_processor_count();
        // The detector has to be built while the thread is still bound. Detection::Later leaves
        // out the search for adapters and encoders, which this test does not need.
        const HardwareDetector detector(HardwareFacilities::system(),
                                        HardwareDetector::Detection::Later);
        // The mask is restored before the results are compared, because a failing QCOMPARE returns
        // at once and would leave this thread bound to one processor for the tests that follow.
        // The detector must still recommend 1 afterwards, so it has to keep the count it read when
        // it was built.
        QCOMPARE(sched_setaffinity(0, sizeof saved, &saved), 0);
        QCOMPARE(usable, 1);
        QCOMPARE(detector.get_optimal_threads(), 1);
        // A container's CPU quota may allow fewer than the mask.
        const int restored = platform::usable_processor_count();
        QVERIFY(restored >= 1 && restored <= CPU_COUNT(&saved));
#else
        const int usable = platform::usable_processor_count();
        // The usable count can be lower than the machine's when the process is restricted, so only
        // its bounds are checked.
        QVERIFY(usable >= 1 && usable <= platform::logical_processor_count());
#endif
    }

#ifdef Q_OS_LINUX
    void reads_a_containers_cpu_quota_data() {
        QTest::addColumn<QString>("cpu_max"); // cgroup v2's cpu.max, or v1's quota and period
        QTest::addColumn<int>("processors");  // 0: no quota
        QTest::newRow("no quota (v2)") << "max 100000" << 0;
        QTest::newRow("no quota (v1)") << "-1 100000" << 0;
        QTest::newRow("two processors") << "200000 100000" << 2;
        // The quota is divided by the period and rounded up: 150000 / 100000 is 1.5 and gives 2.
        // In the next row 10000 / 100000 is 0.1 and gives 1, so a small quota never leaves zero
        // processors.
        QTest::newRow("one and a half, rounded up") << "150000 100000" << 2;
        QTest::newRow("a tenth still leaves one") << "10000 100000" << 1;
        // A missing period counts as 100000, so 300000 gives 3.
        QTest::newRow("period left out") << "300000" << 3;
        QTest::newRow("line end kept") << "400000 100000\n" << 4;
        QTest::newRow("not a quota") << "abc def" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void reads_a_containers_cpu_quota() {
        QFETCH(QString, cpu_max);
        QFETCH(int, processors);
        // A missing result is folded into 0, which is how the table writes "no quota"; text that
        // is not a number has to end there too.
        QCOMPARE(platform::processors_for_cpu_max(cpu_max).value_or(0), processors);
    }
#endif

    void a_later_detection_answers_as_no_adapter_until_its_findings_arrive() {
        QTemporaryDir dir;
        const HardwareFacilities machine = test_machine(
            {kNvidia}, write_encoder_ffmpeg(dir.path(), {"h264_nvenc"}, {"h264_nvenc"}));
        HardwareDetector detector(machine, HardwareDetector::Detection::Later);
        QVERIFY(!detector.is_detected());
        QVERIFY(!detector.is_gpu_available());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("calls.log")))); // ran nothing
        // Until findings arrive the detector answers as on a machine without a GPU, so a caller
        // gets a working software encoder at once and need not wait.
        QCOMPARE(detector.get_ffmpeg_encoder(QStringLiteral("h264")),
                 std::make_pair(QStringLiteral("libx264"), false));
        QCOMPARE(detector.get_optimal_threads(), 7); // the processor is known at once

        GpuFindings findings;
        // The search is given the facilities and not the detector, so it can run on another thread
        // while the detector goes on answering. Its result is touched again only after join, which
        // makes the thread's writes visible here.
        std::thread beside([&] { findings = HardwareDetector::detect_gpu_and_encoders(machine); });
        beside.join();
        // The findings are handed over on the thread that owns the detector. From here on the same
        // question about h264 gets h264_nvenc in place of libx264.
        detector.apply_findings(std::move(findings));
        QVERIFY(detector.is_detected());
        QCOMPARE(detector.get_gpu_name(), std::optional<QString>(kNvidia));
        QCOMPARE(detector.gpu_info.available_encoders, QStringList{"h264_nvenc"});
        QCOMPARE(detector.get_ffmpeg_encoder(QStringLiteral("h264")),
                 std::make_pair(QStringLiteral("h264_nvenc"), true));
    }

    void a_stopped_detection_ends_its_checks_silently() {
        QTemporaryDir dir;
        // An ffmpeg whose every start hangs: only the stop flag ends the listing.
        const QString ffmpeg = write_fake_program(dir.path(), QStringLiteral("ffmpeg-hang"),
                                                  QStringLiteral("sleep 60000"));
        // The flag is already set when detection starts, so no sleep is needed to hit the right
        // moment.
        const std::atomic<bool> stop{true};
        GpuFindings findings;
        const QString output = captured_stdout([&] {
            findings =
                HardwareDetector::detect_gpu_and_encoders(test_machine({kNvidia}, ffmpeg), &stop);
        });
        QVERIFY(findings.ffmpeg_encoders.empty());
        QVERIFY(findings.usable_hardware_encoders.empty());
        // A listing that runs out of time prints a diagnostic, but one that was told to stop has
        // not failed and must print nothing.
        QCOMPARE(output, QString());
    }

    void summarises_the_machine() {
        QTemporaryDir dir;
        const HardwareDetector detector(
            test_machine({kNvidia}, write_encoder_ffmpeg(dir.path(), {"h264_nvenc", "hevc_nvenc"},
                                                         {"h264_nvenc"})));
        const HardwareSummary summary = detector.get_summary();
        QVERIFY(summary.gpu.available);
        QCOMPARE(summary.gpu.vendor, std::optional<QString>(QStringLiteral("nvidia")));
        QCOMPARE(summary.gpu.model, std::optional<QString>(kNvidia));
        QCOMPARE(summary.gpu.encoder, std::optional<QString>(QStringLiteral("h264_nvenc")));
        // hevc_nvenc is listed but does not open, so the summary has to carry the probed result
        // and not the listing.
        QCOMPARE(summary.gpu.available_encoders, QStringList{"h264_nvenc"});
        QCOMPARE(summary.cpu.cores, 4);
        QCOMPARE(summary.cpu.threads, 8);
        QCOMPARE(summary.cpu.model, QStringLiteral("Test CPU"));
        QCOMPARE(summary.recommended_threads, 7);
    }

    void reads_this_machine() {
        const platform::AdapterListing adapters = platform::list_display_adapters();
#ifdef Q_OS_WIN
        // Wine without a display has no DXGI (DXGI_ERROR_UNSUPPORTED); the detector then falls
        // back to wmic, which the cases above cover.
        if (adapters.status == platform::AdapterListing::Status::Failed)
            QSKIP(qPrintable("no adapter enumeration here: " + adapters.error_description));
#endif
        // Absent is an accepted answer, since a machine may have no facility for listing adapters;
        // only a listing that was tried and failed is an error.
        QVERIFY2(adapters.status != platform::AdapterListing::Status::Failed,
                 qPrintable(adapters.error_description));
        for (const QString& name : adapters.names)
            QVERIFY(!name.trimmed().isEmpty());
        const platform::ProcessorCounts counts = platform::count_processors();
        // Compared with the standard library's own count. As a failing QCOMPARE returns, this also
        // makes sure that logical_processors holds a value before it is dereferenced further down.
        QCOMPARE(counts.logical_processors,
                 std::optional<int>(int(std::thread::hardware_concurrency())));
#ifdef Q_OS_WIN
        QCOMPARE(platform::system_name(), QStringLiteral("Windows"));
#else
        // Without sysfs (a bare chroot) the topology is unknown, and the detector falls back.
        if (QFileInfo::exists(QStringLiteral("/sys/devices/system/cpu/cpu0/topology"))) {
            QVERIFY(counts.physical_cores.has_value());
            QVERIFY(*counts.physical_cores >= 1 &&
                    *counts.physical_cores <= *counts.logical_processors);
        } else {
            QCOMPARE(counts.physical_cores, std::nullopt);
        }
        QCOMPARE(platform::system_name(), QStringLiteral("Linux"));
#endif
        QVERIFY(platform::processor_description().has_value());

        VTQ_REQUIRE_FFMPEG(); // the rest asks the real ffmpeg
        // Only the time limit is changed, so that a slow start of ffmpeg is not taken for a
        // failure; the other facilities are the real ones.
        HardwareFacilities machine = HardwareFacilities::system();
        machine.command_time_limit_ms = kPatientDetectionMs;
        const HardwareDetector detector(machine);
        QCOMPARE(detector.cpu_info.threads, *counts.logical_processors);
        QCOMPARE(detector.is_gpu_available(), !adapters.names.isEmpty());
        QVERIFY(detector.is_encoder_available(QStringLiteral("libx264")));
    }
};

// Starts a QCoreApplication without the GUI part, so the tests need no display. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHardware)
#include "test_hardware.moc"
