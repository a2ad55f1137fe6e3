// Key release to text in the field, on the real program: the built Ellowmarch watches the X
// server's keyboard, records the virtual microphone, transcribes with a random-weight speech
// model of a real size (base in F16, large-v3-turbo in Q8_0, as they are published), polishes
// with a random-weight language model of the Qwen3-1.7B 4-bit shape when asked, and pastes
// into the field of a separate window. Each configuration starts the program, dictates once
// to warm it up, then dictates the 5-s clip of 20 words --runs times; the table shows the
// median time from the key's release to the text in the field, and the median of each stage
// the program traces ("Zeiten (ms): ..."). Paste is what remains: the key's way to the
// program, the paste and the field taking the text. Each row ends with the program's page
// faults per dictation (a page written for the first time; on virtual machines each costs
// tens of microseconds) and the time of the first dictation, which the medians leave out.
//
// The random speech models say the clip's sentence of 20 words, token for token, as a real one
// would, whatever they hear.
// A random language model has no answer of a given length: it repeats a few tokens up to the
// polish's limit of 400. Here every token ends the answer, so the language model's stage is
// its prompt processing and first token, and the program inserts the cleaned text as it does
// after an empty answer; the further tokens of a 20-word answer cost what language_model_bench
// measures per generated token.
//
// Usage (the X server, the session bus and PulseAudio come from scripts/bench):
//   scripts/bench dictation_latency_bench [--runs N] [--folder DIR] [--models base,turbo]
//                                         [--threads 2,all] [--polish off,on]
//   --folder DIR   where the model files are written once and kept (/tmp/ellowmarch-bench/dictation)
#include "Base/UserDefaults.h"
#include "LanguageModel/Testing/SyntheticModel.h"
#include "LocalInference/LanguageModelConfiguration.h"
#include "LocalInference/SpeechModelFile.h"
#include "LocalInference/WhisperEngine.h"
#include "LocalInference/WhisperModelVariant.h"
#include "ModelHub/Testing/LoopbackHub.h"
#include "Platform/KeyCodeTable.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"
#include "Support/Linux/ProgramEnvironment.h"
#include "Support/Linux/TargetWindow.h"
#include "Support/Linux/XTestInjector.h"
#include "Support/TestData.h"
#include "SystemIntegration/SettingsKeys.h"
#include "TensorKernels/ThreadPool.h"
#include "Tokenizers/TiktokenVocabulary.h"
#include "Tokenizers/WhisperTokenizer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

const QString sentence =
    QStringLiteral("Please send the quarterly report to the team before noon tomorrow so that everyone "
                   "can review the numbers in time.");
constexpr double clipSeconds = 5.0;

using Clock = std::chrono::steady_clock;

// Ends the bench through main, so that the program it started is stopped.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Runs the event loop until done() holds; false after the time limit.
bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The model files, written once into the bench folder and linked into each run's data folder.
class ModelFiles {
public:
    explicit ModelFiles(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }

    QString speechModel(WhisperModelVariant variant)
    {
        const QString path = folder_ + '/' + variant.rawValue() + "-says-the-sentence.bin";
        if (QFile::exists(path))
            return path;
        SpeechRecognizer::SyntheticModel model;
        model.vocabulary = Tokenizers::TiktokenVocabulary::read(TestData::path("whisper/multilingual.tiktoken"));
        const Tokenizers::WhisperTokenizer tokenizer(model.vocabulary, model.vocabularySize);
        model.transcript = tokenizer.encode(' ' + sentence.toStdString());
        if (variant == WhisperModelVariant::base) {
            model.weights = TensorKernels::WeightType::F16;
            model.width = 512;
            model.heads = 8;
            model.encoderLayers = 6;
            model.decoderLayers = 6;
        } else {
            model.weights = TensorKernels::WeightType::Q8_0;
            model.melBins = 128;
            model.vocabularySize = 51866;
            model.width = 1280;
            model.heads = 20;
            model.encoderLayers = 32;
            model.decoderLayers = 4;
        }
        std::printf("writing the %s speech model...\n", qPrintable(variant.rawValue()));
        std::fflush(stdout);
        model.write((path + ".part").toStdString());
        QFile::rename(path + ".part", path);
        return path;
    }

    // The language model's repository as the hub serves it.
    ModelHub::HostedRepository languageModel()
    {
        const QString folder = folder_ + "/qwen3-1.7b";
        if (!QFile::exists(folder + "/model.safetensors")) {
            std::printf("writing the language model...\n");
            std::fflush(stdout);
            LanguageModel::SyntheticModel model = LanguageModel::SyntheticModel::qwen3_1_7B();
            // Every token ends the answer: see the top of the file.
            for (int id = 0; id < int(model.vocabularySize); ++id)
                model.endOfSequenceIds.push_back(id);
            model.write(folder.toStdString());
        }
        ModelHub::HostedRepository repository{LanguageModelConfiguration::qwen3().repository, {}};
        for (const char* name : {"config.json", "model.safetensors"})
            repository.files.append({name, contents(folder + '/' + name), true});
        for (const char* name : {"tokenizer.json", "tokenizer_config.json"})
            repository.files.append({name, contents(TestData::path(QStringLiteral("qwen3/") + name)), false});
        return repository;
    }

    QString clip()
    {
        const QString path = folder_ + "/clip.wav";
        if (QFile::exists(path))
            return path;
        const QString spoken = folder_ + "/spoken.wav";
        if (QProcess::execute("espeak-ng", {"-s", "220", "-w", spoken, sentence}) != 0
            || QProcess::execute(
                   "sox", {spoken, "-r", "16000", path, "pad", "0", "1", "trim", "0", QString::number(clipSeconds)})
                   != 0)
            fail("espeak-ng or sox failed");
        return path;
    }

private:
    QString folder_;
};

struct Configuration {
    WhisperModelVariant variant;
    QString modelName;
    bool polish;
    int threads; // 0: every hardware thread
};

// One dictation's figures, in milliseconds.
struct Sample {
    double total = 0.0;
    std::map<QString, double> stages;
    // Characters of the recognised and of the inserted text.
    qsizetype recognised = 0;
    qsizetype inserted = 0;
    // The program's page faults from the key's release to the text in the field.
    long pageFaults = 0;
};

// The program with settings, data and logs in a folder of its own.
class Program {
public:
    Program(const Configuration& configuration, const QString& speechModel, const QString& hubEndpoint,
            const QString& hubCache)
    {
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            QDir().mkpath(home_.filePath(folder));
        installSpeechModel(configuration.variant, speechModel);
        {
            UserDefaults settings(home_.filePath("XDG_CONFIG_HOME/Ellowmarch/settings.json"));
            settings.setString(SettingsKeys::triggerKey, "rightOption");
            settings.setString(SettingsKeys::whisperModel, configuration.variant.rawValue());
            settings.setString(SettingsKeys::language, "en");
            settings.setBool(SettingsKeys::soundFeedback, false);
            settings.setBool(SettingsKeys::onboardingCompleted, true);
            settings.setBool(SettingsKeys::smartRewrite, configuration.polish);
            // No prompt before the start sequence: the speech model ends its text at a fixed position.
            settings.setStringList(SettingsKeys::personalDictionary, {});
        }
        QProcessEnvironment environment = ProgramEnvironment::inHome(home_, hubEndpoint);
        environment.insert("HF_HUB_CACHE", hubCache);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine())
                output_ << QString::fromUtf8(process_.readLine()).trimmed();
        });
        QStringList arguments;
        QString program = QStringLiteral(ELLOWMARCH_PROGRAM);
        if (configuration.threads > 0) {
            QStringList cores;
            for (int core = 0; core < configuration.threads; ++core)
                cores << QString::number(core);
            arguments = {"-c", cores.join(','), program};
            program = "taskset";
        }
        process_.start(program, arguments);
    }

    ~Program()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(10000))
            process_.kill();
    }

    QByteArray log() const { return contents(home_.filePath("XDG_STATE_HOME/Ellowmarch/Ellowmarch.log")); }
    qsizetype logCount(const char* text) const { return log().count(text); }
    const QStringList& output() const { return output_; }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    // Minor page faults so far: each is a page of memory the program writes for the first time.
    long pageFaults() const
    {
        const QByteArray stat = contents(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        // The fields after the command's name: state, ppid, pgrp, session, tty, tpgid, flags, minflt.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 7 ? fields[7].toLong() : 0;
    }

    QJsonObject lastHistoryEntry() const
    {
        const QJsonArray entries =
            QJsonDocument::fromJson(contents(home_.filePath("XDG_DATA_HOME/Ellowmarch/history.json"))).array();
        return entries.isEmpty() ? QJsonObject() : entries.first().toObject();
    }

private:
    // Where the program keeps a downloaded and verified model.
    void installSpeechModel(WhisperModelVariant variant, const QString& file)
    {
        const QString folder = home_.filePath("XDG_DATA_HOME") + "/Ellowmarch/Models/models/"
                               + WhisperEngine::speechModelRepository + '/' + variant.rawValue();
        QDir().mkpath(folder);
        QFile::link(file, folder + '/' + SpeechModelFile::of(variant).name);
        QFile marker(folder + '/' + WhisperEngine::completionMarker);
        if (!marker.open(QIODevice::WriteOnly))
            fail("cannot write the model's marker");
    }

    QTemporaryDir home_;
    QProcess process_;
    QStringList output_;
};

// "Zeiten (ms): Vorbereitung 2.1, Encoder 140.2, ..." as stage names and milliseconds.
std::map<QString, double> stagesOf(const QString& line)
{
    std::map<QString, double> stages;
    static const QRegularExpression stage(QStringLiteral("([^,:]+?) ([0-9.]+)(?:,|$)"));
    const QString figures = line.section(QStringLiteral("Zeiten (ms): "), 1);
    for (auto match = stage.globalMatch(figures); match.hasNext();) {
        const auto found = match.next();
        stages[found.captured(1).trimmed()] = found.captured(2).toDouble();
    }
    return stages;
}

class Dictation {
public:
    Dictation(Program& program, TargetWindow& target, XTestInjector& keys, QString clip, QString micSink)
        : program_(program), target_(target), keys_(keys), clip_(std::move(clip)), micSink_(std::move(micSink))
    {
    }

    Sample once(int timeLimitMilliseconds)
    {
        target_.command("plain");
        const qsizetype started = program_.logCount("Aufnahme gestartet");
        const qsizetype handedOver = program_.logCount("Text uebergeben");
        const auto traced = [this] { return program_.output().filter("Zeiten (ms):").size(); };
        const qsizetype timings = traced();
        const XKeyCode rightAlt = *KeyCodeTable::toX(MacKeyCode::rightOption);
        keys_.press(rightAlt);
        if (!waitFor([&] { return program_.logCount("Aufnahme gestartet") > started; }, 10000))
            fail("the recording did not start");
        QProcess player;
        player.start("paplay", {"-d", micSink_, clip_});
        waitFor([&] { return player.state() == QProcess::NotRunning; }, 30000);
        QThread::msleep(300);
        keys_.release(rightAlt);
        const auto released = Clock::now();
        const long faults = program_.pageFaults();
        if (!waitFor([&] { return !target_.plainText().isEmpty(); }, timeLimitMilliseconds))
            fail("no text arrived in the field\n" + program_.output().join('\n'));
        Sample sample;
        sample.total = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
        sample.pageFaults = program_.pageFaults() - faults;
        waitFor([&] { return traced() > timings; }, 5000);
        sample.stages = stagesOf(program_.output().filter("Zeiten (ms):").constLast());
        // The next dictation starts once this one has put the clipboard back and its panel is gone.
        waitFor([&] { return program_.logCount("Text uebergeben") > handedOver; }, 10000);
        QThread::msleep(1000);
        QCoreApplication::processEvents();
        const QJsonObject entry = program_.lastHistoryEntry();
        sample.recognised = entry.value("rawText").toString().size();
        sample.inserted = entry.value("text").toString().size();
        return sample;
    }

private:
    Program& program_;
    TargetWindow& target_;
    XTestInjector& keys_;
    QString clip_;
    QString micSink_;
};

QList<int> parseList(const QString& text, const std::function<int(const QString&)>& parse)
{
    QList<int> values;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts))
        values << parse(part);
    return values;
}

// first: the first dictation after the model was loaded, which the medians leave out.
void printRow(const Configuration& c, const std::vector<Sample>& samples, const Sample& first)
{
    std::vector<double> totals;
    std::map<QString, std::vector<double>> stages;
    std::vector<double> inserted;
    std::vector<double> pageFaults;
    for (const Sample& s : samples) {
        totals.push_back(s.total);
        for (const auto& [name, ms] : s.stages)
            stages[name].push_back(ms);
        stages["Einfügen"].push_back(s.total - s.stages.at("bis zum Einfügen"));
        stages["other"].push_back(s.stages.at("Erkennung") - s.stages.at("Encoder") - s.stages.at("Decoder"));
        inserted.push_back(double(s.inserted));
        pageFaults.push_back(double(s.pageFaults));
    }
    const double total = median(totals);
    const auto share = [&](const QString& name) {
        const double ms = median(stages[name]);
        return QStringLiteral("%1 ms %2%").arg(ms, 6, 'f', 0).arg(100.0 * ms / total, 3, 'f', 0);
    };
    std::printf("%-14s %3s  %-3s  %7.0f ms | prep %s | encoder %s | decoder %s | other recognition %4.0f ms | %s %s | "
                "paste %s | characters recognised %lld, inserted %.0f | page faults %.0f | first dictation %.0f ms, "
                "%ld page faults\n",
                qPrintable(c.modelName), c.threads > 0 ? qPrintable(QString::number(c.threads)) : "all",
                c.polish ? "on" : "off", total, qPrintable(share("Vorbereitung")), qPrintable(share("Encoder")),
                qPrintable(share("Decoder")), median(stages["other"]), c.polish ? "language model" : "clean-up",
                qPrintable(share(c.polish ? QStringLiteral("Sprachmodell") : QStringLiteral("Bereinigung"))),
                qPrintable(share("Einfügen")),
                samples.empty() ? 0LL : static_cast<long long>(samples.front().recognised), median(inserted),
                median(pageFaults), first.total, first.pageFaults);
    std::fflush(stdout);
}

int run(const QStringList& arguments)
{
    int runs = 3;
    QString folder = "/tmp/ellowmarch-bench/dictation";
    QStringList models = {"base", "turbo"};
    QList<int> threadCounts = {2, 0};
    QList<int> polishes = {0, 1};
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == "--runs")
            runs = std::max(1, value.toInt());
        else if (option == "--folder")
            folder = value;
        else if (option == "--models")
            models = value.split(',', Qt::SkipEmptyParts);
        else if (option == "--threads")
            threadCounts = parseList(value, [](const QString& t) { return t == "all" ? 0 : t.toInt(); });
        else if (option == "--polish")
            polishes = parseList(value, [](const QString& p) { return p == "on" ? 1 : 0; });
        else
            fail("unknown option " + option);
    }
    const QString micSink = qEnvironmentVariable("ELLOWMARCH_TEST_MIC_SINK");
    if (micSink.isEmpty())
        fail("no virtual microphone: run it under scripts/bench");
    if (!TestData::exists("whisper/multilingual.tiktoken") || !TestData::exists("qwen3/tokenizer.json"))
        fail("the shared test data is absent");

    ModelFiles files(folder);
    const QString clip = files.clip();
    ModelHub::LoopbackHub hub;
    if (polishes.contains(1))
        hub.addRepository(files.languageModel());

    std::printf("key release to text in the field, median of %d dictations of %.0f s; %d hardware threads\n", runs,
                clipSeconds, TensorKernels::ThreadPool::hardwareThreads());
    // The environment may pin OpenBLAS to older kernels than the processor runs (the program
    // inherits it); the encoder's products take about half the time with AVX-512 kernels.
    const QString pinned = qEnvironmentVariable("OPENBLAS_CORETYPE");
    std::printf("OpenBLAS kernels: %s%s\n", openblas_get_corename(),
                pinned.isEmpty() ? "" : qPrintable(" (OPENBLAS_CORETYPE=" + pinned + " in the environment)"));
    for (const QString& name : models) {
        const WhisperModelVariant variant =
            name == "base" ? WhisperModelVariant::base : WhisperModelVariant::largeV3Turbo;
        const QString speechModel = files.speechModel(variant);
        for (const int threads : threadCounts) {
            for (const int polish : polishes) {
                const Configuration configuration{variant, name == "base" ? "base" : "large-v3-turbo", polish == 1,
                                                  threads};
                TargetWindow target;
                Program program(configuration, speechModel, hub.endpoint(), folder + "/hub-cache");
                if (!waitFor([&] { return program.logCount("berwachung aktiv.") > 0; }, 60000))
                    fail("the program does not watch the trigger key\n" + program.output().join('\n'));
                if (!waitFor([&] { return program.logCount("ist geladen und bereit") > 0; }, 120000))
                    fail("the speech model did not load\n" + program.output().join('\n'));
                XTestInjector keys;
                Dictation dictation(program, target, keys, clip, micSink);
                const Sample first = dictation.once(600000);
                std::vector<Sample> samples;
                for (int i = 0; i < runs; ++i)
                    samples.push_back(dictation.once(120000));
                printRow(configuration, samples, first);
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dictation_latency_bench: %s\n", error.what());
        return 1;
    }
}
