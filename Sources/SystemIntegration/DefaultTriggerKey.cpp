/*
 * Works out a fallback trigger key at construction and again on layout changes, and lets a stored
 * setting override it at the moment of reading. The signal concerns the fallback alone: it is
 * emitted even while a stored key is in force.
 */
#include "SystemIntegration/DefaultTriggerKey.h"

#include "Base/SharedInstance.h"
#include "Base/UserDefaults.h"
#include "Platform/KeyboardLayout.h"
#include "SystemIntegration/SettingsKeys.h"

DefaultTriggerKey::DefaultTriggerKey(bool functionKeyFires, KeyboardLayout& layout, QObject* parent)
    : QObject(parent),
      layout_(layout),
      functionKeyFires_(functionKeyFires),
      key_(choose(functionKeyFires, !functionKeyFires && layout.isRightOptionAltGr()))
{
    // Where Fn fires, choose() ignores the layout, so there is nothing to watch.
    if (!functionKeyFires_)
        layout_.setChangeHandler([this] { layoutChanged(); });
}

DefaultTriggerKey::~DefaultTriggerKey()
{
    // The handler captured this, and the layout lives on, so it must be cleared here.
    if (!functionKeyFires_)
        layout_.setChangeHandler({});
}

TriggerKey DefaultTriggerKey::choose(bool functionKeyFires, bool rightOptionIsAltGr)
{
    if (functionKeyFires)
        return TriggerKey::fnKey;
    return rightOptionIsAltGr ? TriggerKey::rightCommand : TriggerKey::rightOption;
}

TriggerKey DefaultTriggerKey::inForce(const UserDefaults& defaults) const
{
    const std::optional<QString> stored = defaults.string(SettingsKeys::triggerKey);
    return stored ? TriggerKey::fromRawValue(*stored) : key_;
}

QString DefaultTriggerKey::selectedRawValue(const UserDefaults& defaults) const
{
    return defaults.string(SettingsKeys::triggerKey).value_or(key_.rawValue());
}

DefaultTriggerKey& DefaultTriggerKey::shared()
{
    return SharedInstance<DefaultTriggerKey>::get("DefaultTriggerKey");
}

void DefaultTriggerKey::setShared(DefaultTriggerKey* defaultKey)
{
    SharedInstance<DefaultTriggerKey>::install(defaultKey);
}

void DefaultTriggerKey::layoutChanged()
{
    // Switching between two layouts that both have AltGr yields rightCommand twice and emits
    // nothing. Otherwise key_ is set before the signal, so slots calling key() read the new value.
    const TriggerKey key = choose(functionKeyFires_, layout_.isRightOptionAltGr());
    if (key == key_)
        return;
    key_ = key;
    emit changed();
}
