/*
 * Translates the engine's status into the properties that the views show. update stores the new
 * status, then picks one show function by the kind of status, and that function sets the ready
 * flag and the texts. Changes after construction go through write, which wraps the assignment in
 * the two signals. Texts are resolved to the interface language when they are written, so a stored
 * text keeps its language until the next update.
 */
#include "LocalInference/ModelStatusManager.h"

#include "SystemIntegration/EllowmarchL10n.h"

#include <algorithm>
#include <cmath>

namespace {

// A fraction the engine could not compute (NaN or infinite) shows as nothing done yet.
float shownFraction(float progress)
{
    // The finite check has to come first: clamp would hand NaN back unchanged, and converting that
    // to int in percent is undefined, while positive infinity would clamp to 1 and look like a
    // finished download.
    return std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
}

// In 32-bit float, as the engine computes it: 0.29 gives 29, not 28.
QString percent(float fraction)
{
    // The cast truncates, so 0.999 gives 99 and 100 appears only when the fraction has reached 1.
    return QString::number(static_cast<int>(fraction * 100.0f));
}

// The search is case-sensitive and the first hit wins. A name with neither word in it, an empty
// one included, is shown as Base.
QString readyModelName(const QString& modelName)
{
    if (modelName.contains(u"turbo"))
        return QStringLiteral("Large-v3-Turbo");
    if (modelName.contains(u"small"))
        return QStringLiteral("Small");
    return QStringLiteral("Base");
}

} // namespace

ModelStatusManager& ModelStatusManager::shared()
{
    // Created on first use and never deleted, so references to it stay valid during static
    // destruction at exit.
    static ModelStatusManager* instance = new ModelStatusManager();
    return *instance;
}

// These texts stand until the first update. They differ from the ones showUninitialized writes,
// although status_ starts as uninitialized too.
ModelStatusManager::ModelStatusManager()
    : statusTitle_(EllowmarchL10n::tr(QStringLiteral("AI Model Loading"), QString::fromUtf8("KI-Modell lädt"))),
      statusDescription_(EllowmarchL10n::tr(QStringLiteral("Preparing model for the CPU..."),
                                            QString::fromUtf8("Das Modell wird für die CPU vorbereitet..."))),
      shortStatusLabel_(EllowmarchL10n::tr(QStringLiteral("Initializing..."), QStringLiteral("Initialisiere...")))
{
}

void ModelStatusManager::update(const InferenceStatus& status)
{
    // Written first, so a slot on statusChanged sees the new status while the ready flag, the
    // fraction and the texts still belong to the previous one.
    write(status_, status, &ModelStatusManager::statusChanged);
    if (const auto* downloading = status.as<InferenceStatus::Downloading>())
        showDownloading(*downloading);
    else if (const auto* loading = status.as<InferenceStatus::Loading>())
        showLoading(*loading);
    else if (const auto* ready = status.as<InferenceStatus::Ready>())
        showReady(*ready);
    else if (const auto* error = status.as<InferenceStatus::Error>())
        showError(*error);
    else
        showUninitialized();
}

void ModelStatusManager::showDownloading(const InferenceStatus::Downloading& downloading)
{
    // The property and the percentage in both texts come from this one cleaned value, so they
    // agree: a report of 0.456 stores 0.456 and shows 45%, and a report of 1.7 stores 1 and shows
    // 100%.
    const float fraction = shownFraction(downloading.progress);
    const QString p = percent(fraction);
    write(isReady_, false, &ModelStatusManager::isReadyChanged);
    write(downloadProgress_, fraction, &ModelStatusManager::downloadProgressChanged);
    write(statusTitle_,
          EllowmarchL10n::tr(QStringLiteral("Downloading Model (") + p + QStringLiteral("%)"),
                             QStringLiteral("Modell-Download (") + p + QStringLiteral("%)")),
          &ModelStatusManager::statusTitleChanged);
    // The engine's label follows the translated sentence as it is, without translation.
    write(statusDescription_,
          EllowmarchL10n::tr(
              QStringLiteral("The speech recognizer is downloading the neural speech model from the model hub: "),
              QString::fromUtf8("Die Spracherkennung lädt das neuronale Sprachmodell vom Modell-Hub herunter: "))
              + downloading.label,
          &ModelStatusManager::statusDescriptionChanged);
    write(shortStatusLabel_, QStringLiteral("Download ") + p + u'%', &ModelStatusManager::shortStatusLabelChanged);
}

void ModelStatusManager::showLoading(const InferenceStatus::Loading& loading)
{
    write(isReady_, false, &ModelStatusManager::isReadyChanged);
    // Loading counts as a completed download, so the fraction stays full through Loading and
    // Ready.
    write(downloadProgress_, 1.0f, &ModelStatusManager::downloadProgressChanged);
    write(statusTitle_,
          EllowmarchL10n::tr(QStringLiteral("Model Initialization (CPU)"),
                             QStringLiteral("Modell-Initialisierung (CPU)")),
          &ModelStatusManager::statusTitleChanged);
    const QString compiling = EllowmarchL10n::tr(QStringLiteral("Loading model into memory..."),
                                                 QStringLiteral("Das Modell wird in den Arbeitsspeicher geladen..."));
    // A label from the engine takes precedence; the general sentence is used only when the label
    // is empty.
    write(statusDescription_, loading.label.isEmpty() ? compiling : loading.label,
          &ModelStatusManager::statusDescriptionChanged);
    write(shortStatusLabel_,
          EllowmarchL10n::tr(QStringLiteral("Initializing model..."), QStringLiteral("Initialisiere Modell...")),
          &ModelStatusManager::shortStatusLabelChanged);
}

void ModelStatusManager::showReady(const InferenceStatus::Ready& ready)
{
    // The short name begins both the title and the short label, for example "Small Ready (CPU)"
    // and "Small Ready" in English.
    const QString name = readyModelName(ready.modelName);
    write(isReady_, true, &ModelStatusManager::isReadyChanged);
    write(downloadProgress_, 1.0f, &ModelStatusManager::downloadProgressChanged);
    write(statusTitle_, name + EllowmarchL10n::tr(QStringLiteral(" Ready (CPU)"), QStringLiteral(" bereit (CPU)")),
          &ModelStatusManager::statusTitleChanged);
    write(statusDescription_,
          EllowmarchL10n::tr(
              QStringLiteral("AI model is fully loaded into memory, transcribing on the CPU with imperceptible "
                             "latency."),
              QString::fromUtf8("Das KI-Modell ist vollständig in den Arbeitsspeicher geladen und transkribiert "
                                "auf der CPU mit unmerklicher Latenz.")),
          &ModelStatusManager::statusDescriptionChanged);
    write(shortStatusLabel_, name + EllowmarchL10n::tr(QStringLiteral(" Ready"), QStringLiteral(" bereit")),
          &ModelStatusManager::shortStatusLabelChanged);
}

// Leaves downloadProgress_ as it was: after a failure at 0.4 the property still reads 0.4. The
// engine's message becomes the description without translation.
void ModelStatusManager::showError(const InferenceStatus::Error& error)
{
    write(isReady_, false, &ModelStatusManager::isReadyChanged);
    write(statusTitle_, EllowmarchL10n::tr(QStringLiteral("Loading Error"), QStringLiteral("Ladefehler")),
          &ModelStatusManager::statusTitleChanged);
    write(statusDescription_, error.message, &ModelStatusManager::statusDescriptionChanged);
    write(shortStatusLabel_, EllowmarchL10n::tr(QStringLiteral("Error"), QStringLiteral("Fehler")),
          &ModelStatusManager::shortStatusLabelChanged);
}

// Also the fallback in update for a status that is none of the other four kinds. It resets the
// fraction to 0, which showError does not.
void ModelStatusManager::showUninitialized()
{
    write(isReady_, false, &ModelStatusManager::isReadyChanged);
    write(downloadProgress_, 0.0f, &ModelStatusManager::downloadProgressChanged);
    write(
        statusTitle_,
        EllowmarchL10n::tr(QStringLiteral("AI Model Not Initialized"), QStringLiteral("KI-Modell nicht initialisiert")),
        &ModelStatusManager::statusTitleChanged);
    write(statusDescription_,
          EllowmarchL10n::tr(QStringLiteral("The speech model has not been loaded into memory yet."),
                             QStringLiteral("Das Sprachmodell wurde noch nicht in den Arbeitsspeicher geladen.")),
          &ModelStatusManager::statusDescriptionChanged);
    write(shortStatusLabel_, EllowmarchL10n::tr(QStringLiteral("Not Loaded"), QStringLiteral("Nicht geladen")),
          &ModelStatusManager::shortStatusLabelChanged);
}

// T is deduced from both the property and the value, so the two types must match exactly: a float
// property needs 1.0f, not 1. The definition can stay in this file because the template is private
// and used only here.
template <typename T> void ModelStatusManager::write(T& property, T value, void (ModelStatusManager::*changed)())
{
    // There is no comparison with the old value, so writing an equal value still emits both
    // signals. One download report therefore emits objectWillChange six times, once for status_
    // and five times from showDownloading. The order matters: observers of objectWillChange still
    // read the old value, those of the specific signal the new one.
    emit objectWillChange();
    property = std::move(value);
    emit(this->*changed)();
}
