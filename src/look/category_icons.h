#pragma once
// Drawn pictures of the category buttons: add, delete, and the filter toggle (off and on).
#include <QColor>
#include <QIcon>

enum class CategoryIcon { Add, Delete, Filter };

// The filter icon carries a second picture for its checked state.
QIcon categoryIcon(CategoryIcon kind, int size = 16);
