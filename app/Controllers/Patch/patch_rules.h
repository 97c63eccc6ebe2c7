#pragma once
// The rules the patch and fixture screens share, as plain functions so each can be tested
// with a table:
//
//   readFieldInteger("007") -> 7; "+5", " 5", "0x10", "" -> none
//   fitsInUniverse(510, 3) -> true; fitsInUniverse(510, 4) -> false   (start + footprint - 1 <=
//   512)
//
// Three orders are kept apart on purpose, each for its own list:
//   patchListLess        the patch list: names compared in lower case
//   FixtureListFilter    the library picker: search prefix, the maker's brand, then the name by
//                        character code (see fixture_list_filter.h)
//   sqlNameLess          what SQLite's ORDER BY name gives (UTF-8 byte order, case significant)

#include "Models/Data/mac.h"

#include <QString>
#include <optional>

namespace kl {

inline constexpr int kUniverseChannels = 512;

// A number typed into a field: decimal digits only (leading zeros allowed), no sign, no
// blanks, no hexadecimal; none when the text is anything else or does not fit in an int.
std::optional<int> readFieldInteger(const QString& text);

// Whether a fixture at `start` with `footprint` channels lies wholly inside one universe.
bool fitsInUniverse(int start, int footprint);

// The unique DMX id of copy i (from 0) of `count`: unchanged for one copy; the base plus i when
// the base reads as a field integer; else the base, a blank and i + 1.
std::optional<QString> copyUniqueId(const std::optional<QString>& base, int i, int count);

bool patchListLess(const QString& a, const QString& b);
bool sqlNameLess(const QString& a, const QString& b);

// A stored device MAC as the node link: none or an unreadable text is the broadcast address
// (an unreadable one logs a line under `logger`), so one bad row never fails a whole patch.
Mac macOrBroadcast(const std::optional<QString>& stored, const QString& logger);

// Whether `userId` may edit, delete or deprecate a row with this creator: only its creator,
// never the library's "System" rows, never while signed out. A row without a creator counts
// as nobody's.
bool userOwnsRow(const std::optional<QString>& createdById, const QString& userId);

} // namespace kl
