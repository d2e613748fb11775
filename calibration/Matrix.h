/*
 * Provides a small dense row-major matrix and its exception, used here for 3 x 3 colour work.
 * Element access is bounds-checked, products check that the sizes agree, and inversion runs
 * Gauss-Jordan elimination on a working copy. Each of these misuses throws matrix_error rather
 * than returning a partial result.
 */
#pragma once

#include "Exception.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace math {

class matrix_error : public Exception
{
public:
    explicit matrix_error(const char *message)
        : Exception(QString::fromLatin1(message))
    {
    }
};

// A small dense matrix, row-major. Resizing keeps the storage when the new size fits in
// what was allocated before.
template <typename T>
class matrix
{
public:
    matrix() = default;
    matrix(std::size_t rows, std::size_t columns)
        : m_rows(rows)
        , m_columns(columns)
        , m_data(rows * columns, T(0))
    {
    }
    // Fills row by row; extra values are ignored and missing ones stay 0, so (3, 1, {1, 2}) gives
    // 1, 2, 0.
    matrix(std::size_t rows, std::size_t columns, std::initializer_list<T> rowMajor)
        : matrix(rows, columns)
    {
        std::size_t i = 0;
        for (const T &value : rowMajor)
            if (i < m_data.size())
                m_data[i++] = value;
    }

    static matrix identity(std::size_t size)
    {
        matrix result(size, size);
        for (std::size_t i = 0; i < size; ++i)
            result.m_data[i * size + i] = T(1);
        return result;
    }

    std::size_t rows() const noexcept { return m_rows; }
    std::size_t columns() const noexcept { return m_columns; }

    // Every element becomes 0.
    void resize(std::size_t rows, std::size_t columns)
    {
        m_rows = rows;
        m_columns = columns;
        m_data.assign(rows * columns, T(0));
    }

    // Throws matrix_error for an index past either size instead of reaching outside the storage.
    T &operator()(std::size_t row, std::size_t column)
    {
        checkIndex(row, column);
        return m_data[row * m_columns + column];
    }
    const T &operator()(std::size_t row, std::size_t column) const
    {
        checkIndex(row, column);
        return m_data[row * m_columns + column];
    }

    // The result has this matrix's rows and the other's columns, e.g. 3 x 3 times 3 x 1 gives 3 x
    // 1.
    matrix operator*(const matrix &other) const
    {
        if (m_columns != other.m_rows)
            throw matrix_error("matrixT::operator*: Inconsistent matrix size in multiplication!");
        matrix result(m_rows, other.m_columns);
        for (std::size_t i = 0; i < m_rows; ++i)
            for (std::size_t j = 0; j < other.m_columns; ++j) {
                T sum = T(0);
                for (std::size_t k = 0; k < m_columns; ++k)
                    sum += m_data[i * m_columns + k] * other.m_data[k * other.m_columns + j];
                result.m_data[i * other.m_columns + j] = sum;
            }
        return result;
    }

    // The inverse, by Gauss-Jordan elimination with partial pivoting.
    matrix operator!() const
    {
        if (m_rows != m_columns)
            throw matrix_error("matrixT::operator!: Inversion of a non-square matrix");
        const std::size_t n = m_rows;
        // The inverse starts as the identity and takes every row operation applied to the copy, so
        // it is the inverse once the copy becomes the identity.
        matrix work = *this;
        matrix inverse = identity(n);
        for (std::size_t k = 0; k < n; ++k) {
            // The largest magnitude wins, the first of equals; an exact 0 (or NaN) never does.
            std::size_t pivot = n;
            T best = T(0);
            for (std::size_t r = k; r < n; ++r) {
                const T magnitude = std::abs(work.m_data[r * n + k]);
                if (magnitude > best) {
                    best = magnitude;
                    pivot = r;
                }
            }
            // No nonzero entry at or below row k in this column means the matrix is singular.
            if (pivot == n)
                throw matrix_error("matrixT::operator!: Inversion of a singular matrix");
            if (pivot != k) {
                work.swapRows(k, pivot);
                inverse.swapRows(k, pivot);
            }
            // The divisor is read first because the loop overwrites the diagonal while dividing
            // the pivot row to make it 1.
            const T divisor = work.m_data[k * n + k];
            for (std::size_t c = 0; c < n; ++c) {
                work.m_data[k * n + c] /= divisor;
                inverse.m_data[k * n + c] /= divisor;
            }
            for (std::size_t i = 0; i < n; ++i) {
                if (i == k)
                    continue;
                // Factor is copied before the inner loop changes column k of row i.
                const T factor = work.m_data[i * n + k];
                for (std::size_t c = 0; c < n; ++c) {
                    work.m_data[i * n + c] -= factor * work.m_data[k * n + c];
                    inverse.m_data[i * n + c] -= factor * inverse.m_data[k * n + c];
                }
            }
        }
        return inverse;
    }

    // Compares the sizes and every element, so equal data in different shapes is unequal.
    friend bool operator==(const matrix &, const matrix &) = default;

private:
    void checkIndex(std::size_t row, std::size_t column) const
    {
        if (row >= m_rows || column >= m_columns)
            throw matrix_error("matrixT::operator(): Index out of range!");
    }
    // Called only by inversion, on square matrices.
    void swapRows(std::size_t a, std::size_t b)
    {
        for (std::size_t c = 0; c < m_columns; ++c)
            std::swap(m_data[a * m_columns + c], m_data[b * m_columns + c]);
    }

    std::size_t m_rows = 0;
    std::size_t m_columns = 0;
    std::vector<T> m_data;
};

} // namespace math
