#pragma once

#include "LocalInference/InferenceStatus.h"

#include <QObject>
#include <QString>

// The speech engine's status as the hub, the onboarding and the diagnostics show it: the
// status itself, a ready flag, the download fraction and three texts in the interface
// language. Lives on the main thread; the engine's status reports are its only writer.
class ModelStatusManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    Q_PROPERTY(float downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY statusTitleChanged)
    Q_PROPERTY(QString statusDescription READ statusDescription NOTIFY statusDescriptionChanged)
    Q_PROPERTY(QString shortStatusLabel READ shortStatusLabel NOTIFY shortStatusLabelChanged)

public:
    static ModelStatusManager& shared();

    void update(const InferenceStatus& status);

    InferenceStatus status() const { return status_; }
    bool isReady() const { return isReady_; }
    float downloadProgress() const { return downloadProgress_; }
    QString statusTitle() const { return statusTitle_; }
    QString statusDescription() const { return statusDescription_; }
    QString shortStatusLabel() const { return shortStatusLabel_; }
    // Whether the latest status is an error: the views then offer to try again. Set with
    // status, before the other properties change.
    bool hasFailed() const { return status_.as<InferenceStatus::Error>() != nullptr; }

signals:
    // Before each property changes, so observers can redraw once per update.
    void objectWillChange();
    void statusChanged();
    void isReadyChanged();
    void downloadProgressChanged();
    void statusTitleChanged();
    void statusDescriptionChanged();
    void shortStatusLabelChanged();

protected:
    // The program uses shared(); tests make fresh instances to see the initial texts.
    ModelStatusManager();

private:
    void showDownloading(const InferenceStatus::Downloading& downloading);
    void showLoading(const InferenceStatus::Loading& loading);
    void showReady(const InferenceStatus::Ready& ready);
    void showError(const InferenceStatus::Error& error);
    void showUninitialized();

    template <typename T> void write(T& property, T value, void (ModelStatusManager::*changed)());

    InferenceStatus status_ = InferenceStatus::uninitialized();
    bool isReady_ = false;
    float downloadProgress_ = 0;
    QString statusTitle_;
    QString statusDescription_;
    QString shortStatusLabel_;
};
