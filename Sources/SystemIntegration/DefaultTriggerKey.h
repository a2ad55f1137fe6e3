#pragma once

#include "SystemIntegration/TriggerKey.h"

#include <QObject>

class KeyboardLayout;
class UserDefaults;

// The trigger key that applies while the settings hold none. That is Fn where the key watch
// can see it. Where it cannot (X11 never reports Fn) it is right Option, unless the keyboard
// layout makes right Option its AltGr, which types characters together with other keys;
// then it is right Command. It follows layout changes and writes nothing to the settings.
// Main thread.
class DefaultTriggerKey : public QObject {
    Q_OBJECT

public:
    // Watches the layout for its lifetime; the layout outlives it.
    DefaultTriggerKey(bool functionKeyFires, KeyboardLayout& layout, QObject* parent = nullptr);
    ~DefaultTriggerKey() override;

    static TriggerKey choose(bool functionKeyFires, bool rightOptionIsAltGr);

    // Whether Fn can start a dictation here; pickers offer it only then.
    bool functionKeyFires() const { return functionKeyFires_; }
    TriggerKey key() const { return key_; }
    // The key the program watches: the stored one, read leniently, else key().
    TriggerKey inForce(const UserDefaults& defaults) const;
    // What the pickers compare with their keys' raw values: the stored text as it stands,
    // else key()'s raw value.
    QString selectedRawValue(const UserDefaults& defaults) const;

    static DefaultTriggerKey& shared();
    static void setShared(DefaultTriggerKey* defaultKey);

signals:
    // key() is another one now: the layout changed.
    void changed();

private:
    void layoutChanged();

    KeyboardLayout& layout_;
    bool functionKeyFires_;
    TriggerKey key_;
};
