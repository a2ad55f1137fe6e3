/*
 * Hands access to the process-wide login item over to SharedInstance.
 */
#include "Platform/LoginItem.h"

#include "Base/SharedInstance.h"

LoginItem& LoginItem::shared()
{
    return SharedInstance<LoginItem>::get("LoginItem");
}

void LoginItem::setShared(LoginItem* item)
{
    SharedInstance<LoginItem>::install(item);
}
