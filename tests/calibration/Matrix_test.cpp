/*
 * Exercises math::matrix: products of matching sizes, inversion that needs row exchanges,
 * assignment and resize, and the exact texts of the errors it throws.
 */
#include "Matrix.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Matrix = math::matrix<double>;

// Turns a thrown matrix_error into its text so expectations can compare strings; any other
// exception propagates and fails the test.
std::string errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const math::matrix_error &e) {
        return e.what();
    }
    return "no error";
}

TEST(Matrix, ProductOfMatchingSizes)
{
    const Matrix a(2, 3, {1, 2, 3, 4, 5, 6});
    const Matrix b(3, 2, {7, 8, 9, 10, 11, 12});
    // Row 1 by column 1: 1·7 + 2·9 + 3·11 = 58.
    EXPECT_EQ(a * b, Matrix(2, 2, {58, 64, 139, 154}));
}

TEST(Matrix, InverseWithRowExchanges)
{
    // The first column's 0 on the diagonal forces an exchange.
    const Matrix a(3, 3, {0, 2, 1, 1, 1, 0, 3, 0, 1});
    const Matrix inverse = !a;
    const Matrix product = a * inverse;
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
    // Swapping two rows is its own inverse.
    EXPECT_EQ(!Matrix(2, 2, {0, 1, 1, 0}), Matrix(2, 2, {0, 1, 1, 0}));
}

TEST(Matrix, AssignmentTakesTheOtherSize)
{
    Matrix a(3, 3);
    a = Matrix(2, 1, {4, 5});
    EXPECT_EQ(a.rows(), 2u);
    EXPECT_EQ(a.columns(), 1u);
    EXPECT_EQ(a(1, 0), 5);
    // After resizing, the matrix equals a freshly built 3 by 3 one, so the earlier entries are not
    // kept.
    a.resize(3, 3);
    EXPECT_EQ(a, Matrix(3, 3));
}

TEST(Matrix, ErrorsCarryTheirTexts)
{
    const Matrix a(2, 3);
    EXPECT_EQ(errorOf([&] { (void)a(2, 0); }), "matrixT::operator(): Index out of range!");
    EXPECT_EQ(errorOf([&] { (void)a(0, 3); }), "matrixT::operator(): Index out of range!");
    EXPECT_EQ(errorOf([&] { Matrix b(1, 1); b(1, 1) = 0; }), "matrixT::operator(): Index out of range!");
    EXPECT_EQ(errorOf([&] { (void)!a; }), "matrixT::operator!: Inversion of a non-square matrix");
    EXPECT_EQ(errorOf([&] { (void)(a * a); }), "matrixT::operator*: Inconsistent matrix size in multiplication!");
    EXPECT_EQ(errorOf([] { (void)!Matrix(2, 2, {1, 2, 2, 4}); }), "matrixT::operator!: Inversion of a singular matrix");
    // A freshly built 3 by 3 matrix and one with a NaN diagonal both count as singular.
    EXPECT_EQ(errorOf([] { (void)!Matrix(3, 3); }), "matrixT::operator!: Inversion of a singular matrix");
    EXPECT_EQ(errorOf([] { (void)!Matrix(2, 2, {NAN, 0, 0, NAN}); }),
              "matrixT::operator!: Inversion of a singular matrix");
}

} // namespace
