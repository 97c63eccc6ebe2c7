#pragma once
// chunked: walks a sequence once, lazily, and hands it out as lists of at most `size` items
// (500 by default, for IN lists). Order is kept; an empty source yields no list.
//
//   for (const std::vector<qint64>& part : kl::chunked(ids)) { ... }

#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

template <class It> class ChunkedIterable {
public:
    using Item = typename std::iterator_traits<It>::value_type;
    using Chunk = std::vector<Item>;

    ChunkedIterable(It begin, It end, std::size_t size) : _begin(begin), _end(end), _size(size) {}

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Chunk;
        using difference_type = std::ptrdiff_t;
        using pointer = const Chunk*;
        using reference = const Chunk&;

        iterator() = default;
        iterator(It pos, It end, std::size_t size) : _pos(pos), _end(end), _size(size) { fill(); }
        const Chunk& operator*() const { return *_chunk; }
        const Chunk* operator->() const { return &*_chunk; }
        iterator& operator++() {
            fill();
            return *this;
        }
        void operator++(int) { fill(); }
        bool operator==(const iterator& o) const { return !_chunk && !o._chunk; }

    private:
        void fill() {
            _chunk.reset();
            if (_pos == _end) return;
            Chunk c;
            c.reserve(_size);
            while (_pos != _end && c.size() < _size)
                c.push_back(*_pos++);
            _chunk = std::move(c);
        }
        It _pos{};
        It _end{};
        std::size_t _size = 500;
        std::optional<Chunk> _chunk;
    };

    iterator begin() const { return iterator(_begin, _end, _size); }
    iterator end() const { return iterator(); }

private:
    It _begin;
    It _end;
    std::size_t _size;
};

template <class Range> auto chunked(const Range& range, std::size_t size = 500) {
    using std::begin;
    using std::end;
    return ChunkedIterable<decltype(begin(range))>(begin(range), end(range), size);
}

} // namespace kl
