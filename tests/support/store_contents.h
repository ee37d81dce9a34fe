#pragma once
// Everything a collection holds, as text, for comparing two of them: every row of every table, each
// picture's bytes by digest and its thumbnail.
#include <QStringList>

namespace db {
class Store;
}

QStringList storeContents(db::Store& store);
