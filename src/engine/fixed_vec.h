#pragma once
// A vector with inline storage and a fixed capacity. Copying copies only the live elements, so a
// state full of mostly empty piles clones in a few cache lines.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace kadi {

template <typename T, std::size_t N>
class FixedVec {
public:
	static_assert(N < 65536);
	static constexpr std::size_t CAPACITY = N;

	FixedVec() { std::memset(_data, 0, BLOCK); }
	FixedVec(const FixedVec& other) : _size(other._size) {
		std::memcpy(_data, other._data, BLOCK);
		if (_size * sizeof(T) > BLOCK) {
			std::memcpy(_data, other._data, _size * sizeof(T));
		}
	}
	FixedVec& operator=(const FixedVec& other) {
		_size = other._size;
		copy_live(other);
		return *this;
	}

	std::size_t size() const { return _size; }
	bool empty() const { return _size == 0; }
	bool full() const { return _size == N; }
	void clear() { _size = 0; }

	T* begin() { return _data; }
	T* end() { return _data + _size; }
	const T* begin() const { return _data; }
	const T* end() const { return _data + _size; }
	T* data() { return _data; }
	const T* data() const { return _data; }
	T& operator[](std::size_t i) {
		assert(i < _size);
		return _data[i];
	}
	const T& operator[](std::size_t i) const {
		assert(i < _size);
		return _data[i];
	}
	T& back() { return _data[_size - 1]; }
	const T& back() const { return _data[_size - 1]; }

	// Callers keep within capacity (the engine's totals guarantee it); a full vector drops the value
	// rather than writing past its end.
	void push_back(const T& value) {
		assert(_size < N);
		if (_size < N) {
			_data[_size++] = value;
		}
	}
	T pop_back() { return _data[--_size]; }
	// Keeps the first n elements (n at most the size), for a caller that compacted them in place.
	void shrink_to(std::size_t n) {
		assert(n <= _size);
		_size = static_cast<std::uint16_t>(std::min<std::size_t>(n, _size));
	}
	void erase_at(std::size_t i) {
		std::copy(_data + i + 1, _data + _size, _data + i);
		--_size;
	}
	void insert_at(std::size_t i, const T& value) {
		if (_size >= N) {
			return;
		}
		std::copy_backward(_data + i, _data + _size, _data + _size + 1);
		_data[i] = value;
		++_size;
	}
	// Index of the first element equal to value, or -1.
	int index_of(const T& value) const {
		for (std::size_t i = 0; i < _size; ++i) {
			if (_data[i] == value) {
				return static_cast<int>(i);
			}
		}
		return -1;
	}
	bool contains(const T& value) const { return index_of(value) >= 0; }

	std::span<const T> view() const { return {_data, _size}; }
	operator std::span<const T>() const { return view(); }

	bool operator==(const FixedVec& other) const {
		return _size == other._size && std::equal(begin(), end(), other.begin());
	}

private:
	static_assert(std::is_trivially_copyable_v<T>);
	// A short list is copied as one fixed block, which the compiler turns into a few wide moves
	// instead of a call. The block's bytes are set from birth (zeroed, or copied), so copying it
	// whole never reads unset storage.
	static constexpr std::size_t BLOCK = std::min<std::size_t>(sizeof(T) * N, 128);
	static constexpr std::size_t SHORT_BLOCK = std::min<std::size_t>(BLOCK, 32);
	void copy_live(const FixedVec& other) {
		// The short block is copied whatever the size, empty lists too: a state's hands are copied
		// one after another, and a branch on each one's size would be mispredicted as often as not.
		std::memcpy(_data, other._data, SHORT_BLOCK);
		if (_size * sizeof(T) > SHORT_BLOCK) {
			if (_size * sizeof(T) <= BLOCK) {
				std::memcpy(_data, other._data, BLOCK);
			} else {
				std::memcpy(_data, other._data, _size * sizeof(T));
			}
		}
	}

	T _data[N];
	std::uint16_t _size = 0;
};

}  // namespace kadi
