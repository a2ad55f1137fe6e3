/*
 * Looks up the frontmost application once during construction and then from a polling coroutine,
 * resolves a style preset for it, and reports each successful lookup through changed(). The
 * selected pill is separate state that shares the same signal, so a listener has to read back
 * whichever values it shows. The preview texts are fixed strings chosen by identifier; the example
 * message is not reformatted here.
 */
#include "EllowmarchHub/StyleStudio/CustomModesStudioViewModel.h"

#include "Base/Async.h"
#include "Base/Sleep.h"
#include "Platform/Workspace.h"
#include "SystemIntegration/AppContextDetector.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QPointer>

CustomModesStudioViewModel::CustomModesStudioViewModel(QObject* parent)
    : QObject(parent),
      testInputText_(EllowmarchL10n::tr("hi nilo we deployed the update servers are running stable thanks teva",
                                        "hallo nilo wir haben das update eingespielt server laufen stabil gruß teva"))
{
    refreshActiveApp();
    // The coroutine captures a QPointer rather than this, because it can still be suspended when
    // the model goes away; the pointer then reads as null.
    pollTask_ = Task<>::run([model = QPointer(this)]() -> Async<> {
        while (!isCurrentTaskCancelled()) {
            // Sleeping comes first since the constructor has just done a lookup.
            co_await sleepFor(pollSeconds);
            // Cancellation may arrive during the sleep, so it is checked again before the model is
            // touched.
            if (isCurrentTaskCancelled())
                co_return;
            if (model)
                model->refreshActiveApp();
        }
    });
}

CustomModesStudioViewModel::~CustomModesStudioViewModel()
{
    pollTask_.cancel();
}

void CustomModesStudioViewModel::setSelectedPreviewMode(const QString& mode)
{
    // Selecting the current pill again emits nothing.
    if (mode == selectedPreviewMode_)
        return;
    selectedPreviewMode_ = mode;
    emit changed();
}

void CustomModesStudioViewModel::refreshActiveApp()
{
    const std::optional<RunningApplication> application = Workspace::shared().frontmostApplication();
    if (!application)
        return;
    frontmostAppName_ = application->localizedName.value_or(EllowmarchL10n::tr("Unknown", "Unbekannt"));
    // The resolver gets the name as reported, still optional, so the "Unknown" placeholder is only
    // for display and cannot influence the preset.
    detectedPreset_ = AppContextDetector::resolvePreset(application->bundleIdentifier, application->localizedName);
    // Emitted even if name and preset are the same as before.
    emit changed();
}

QString CustomModesStudioViewModel::previewText(const QString& mode) const
{
    if (mode == casualChat)
        return EllowmarchL10n::tr("Hey Nilo, quick update: the update is deployed and the servers are running stable. "
                                  "Thanks, Teva",
                                  "Hey Nilo, kurzes Update: Das Update ist eingespielt und die Server laufen stabil. "
                                  "VG Teva");
    if (mode == formalBusiness)
        return EllowmarchL10n::tr("Dear Nilo,\n\nI would like to let you know that we have successfully deployed the "
                                  "update. All servers are running stable.\n\nBest regards,\nTeva",
                                  "Hallo Nilo,\n\nich möchte dich kurz darüber informieren, dass wir das Update "
                                  "erfolgreich eingespielt haben. Alle Server laufen stabil.\n\nViele Grüße\nTeva");
    if (mode == codeTechnical)
        return QStringLiteral("# Update deployed: all services operational\nserver_status: ok\ncommit: latest");
    if (mode == structuredNotes)
        return EllowmarchL10n::tr("- **Update status:** Deployed successfully\n- **Servers:** Running stable\n- "
                                  "**Author:** Teva",
                                  "- **Update-Status:** Erfolgreich eingespielt\n- **Server:** Laufen stabil\n- "
                                  "**Autor:** Teva");
    return testInputText_;
}
