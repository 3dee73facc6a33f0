#ifndef QUELT_SQLITE_BASEAPI_STATEMENTROW_H
#define QUELT_SQLITE_BASEAPI_STATEMENTROW_H

#include <string>

namespace quelt {
namespace sqlite {
namespace baseapi {

// The current row of a statement being stepped, read in place: its cells
// are valid until the statement steps on, and nothing is copied until a
// cell is asked for. Columns are numbered from 0; a column past the last
// reads as NULL.
class StatementRow {
public:
    explicit StatementRow(void *stmt) : stmt_(stmt) {}

    bool isNull(int column) const;
    bool isInteger(int column) const;
    bool isText(int column) const;
    long long integer(int column) const;
    // The cell as text, up to its first zero byte ("" for NULL).
    std::string text(int column) const;

private:
    void *stmt_;
};

} // namespace baseapi
} // namespace sqlite
} // namespace quelt

#endif
