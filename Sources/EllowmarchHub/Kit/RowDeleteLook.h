#pragma once

#include "EllowmarchHub/Kit/SymbolButton.h"

// The faint trash symbol at the end of a list row that deletes the row.
namespace RowDeleteLook {

SymbolButton::Look make();

} // namespace RowDeleteLook
