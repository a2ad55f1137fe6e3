#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Audio made or read by the tools the test harness installs (espeak-ng, ffmpeg).
namespace SpeechFixture {

// Runs a tool to its end; an empty result with a test failure when it cannot.
inline QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " failed: " << process.readAllStandardError().toStdString()
                      << qPrintable(process.errorString());
        return {};
    }
    return process.readAllStandardOutput();
}

// Any audio file as 16 kHz mono float samples.
inline std::vector<float> decode(const QString& path)
{
    const QByteArray raw = run(
        "ffmpeg", {"-nostdin", "-loglevel", "error", "-i", path, "-f", "f32le", "-ac", "1", "-ar", "16000", "pipe:1"});
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

// Spoken English as a WAV file written to path.
inline bool speak(const QString& text, const QString& path)
{
    run("espeak-ng", {"-w", path, text});
    return QFile::exists(path);
}

} // namespace SpeechFixture
