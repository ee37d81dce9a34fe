#pragma once
// The pictures' list as one desk last read it whole, kept on the server sealed in one value: a desk
// that starts opens it in one go and reads record by record only what changed since. Every write of
// a picture record draws a number from one sequence (its "changed" column, a removal's mark), and the
// list says through which number it holds every change.
#include "store.h"
#include "value_cipher.h"

#include <optional>
#include <vector>

namespace db {

class KeptNameList {
  public:
    // rows in ID order, holding every change numbered through.
    static QByteArray seal(const std::vector<ListedRow>& rows, qint64 through, const ValueCipher& cipher);
    // nullopt when sealed was altered, belongs to another list or collection, or is of another layout.
    static std::optional<std::vector<ListedRow>> open(QByteArrayView sealed, qint64 through,
                                                      const ValueCipher& cipher);
    // kept with the records changed since (fresh, in ID order) in their place, and those of leftOut
    // (removed, or failing their check) left out.
    static std::vector<ListedRow> merged(std::vector<ListedRow> kept, std::vector<ListedRow> fresh,
                                         const std::vector<qint64>& leftOut);
};

} // namespace db
