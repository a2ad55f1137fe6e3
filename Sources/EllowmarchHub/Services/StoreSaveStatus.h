#pragma once

#include <QObject>
#include <QString>

#include <mutex>
#include <optional>

// Whether the last save of each store failed, and the system's reason: the hub shows a
// failure above its tabs for as long as it lasts, and the floating panel tells a failure of
// the history once. The stores report from any thread; changed() is emitted on the reporting
// thread, so a receiver on the main thread gets it queued.
class StoreSaveStatus : public QObject {
    Q_OBJECT

public:
    enum class Store { history, snippets };

    // The program's status, made on first use, or the one a test installed (nullptr
    // restores the program's).
    static StoreSaveStatus& shared();
    static void setShared(StoreSaveStatus* status);

    void saveSucceeded(Store store);
    void saveFailed(Store store, const QString& reason);

    // The reason the store's last save failed; none while its last save succeeded.
    std::optional<QString> failure(Store store) const;
    // The reason of a failure that has not been told yet, once: after that none, until a
    // save of the store succeeds and a later one fails.
    std::optional<QString> takeUntoldFailure(Store store);

    // "History cannot be saved", in the interface language.
    static QString headline(Store store);

signals:
    void changed();

private:
    struct State {
        std::optional<QString> failure;
        bool told = false;
    };

    State& state(Store store) { return store == Store::history ? history_ : snippets_; }
    const State& state(Store store) const { return store == Store::history ? history_ : snippets_; }

    mutable std::mutex mutex_;
    State history_;
    State snippets_;
};
