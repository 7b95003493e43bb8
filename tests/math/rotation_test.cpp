#include "math/rotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zalvern::math {
namespace {

constexpr float kPi = 3.14159265358979f;
Mat3 const kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void expectNear(Vec3 const& a, Vec3 const& b, float tolerance = 1e-6f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}
void expectNear(Quat const& a, Quat const& b, float tolerance = 1e-5f) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}
void expectNear(Mat3 const& a, Mat3 const& b, float tolerance = 1e-6f) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}
float norm(Quat const& q) { return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]); }

TEST(RotationTest, QuarterTurnAboutZMapsRowAndColumnVectorsOppositeWays) {
  Mat3 const m = eulerToMatrix(0, 0, kPi / 2);
  expectNear(vectorTimesMatrix({1, 0, 0}, m), {0, -1, 0});
  expectNear(vectorTimesMatrixDouble({1, 0, 0}, m), {0, -1, 0});
  expectNear(matrixTimesVectorDouble(m, {1, 0, 0}), {0, 1, 0});
  expectNear(vectorTimesMatrixXyz(1, 0, 0, m), {0, -1, 0});
}

TEST(RotationTest, ProductsAreRowMajor) {
  Mat3 const a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Mat3 const b = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  Mat3 const expected = {3, 1, 2, 6, 4, 5, 9, 7, 8};
  EXPECT_EQ(matrixProduct(a, b), expected);
  EXPECT_EQ(matrixProductDouble(a, b), expected);
  EXPECT_EQ(matrixProduct(a, kIdentity), a);
}

TEST(RotationTest, DoubleVariantsRoundOnlyOnce) {
  // 1 + 2^-24 + 2^-24: single precision loses both small terms, double keeps them.
  float const tiny = std::ldexp(1.0f, -24);
  Mat3 const m = {1, 0, 0, tiny, 0, 0, tiny, 0, 0};
  EXPECT_EQ(vectorTimesMatrix({1, 1, 1}, m)[0], 1.0f);
  EXPECT_EQ(vectorTimesMatrixDouble({1, 1, 1}, m)[0], 1.0f + 2 * tiny);
}

TEST(RotationTest, EulerMatricesComposeAxisRotations) {
  float const a = 0.3f, b = -0.7f, c = 1.1f;
  Mat3 const rx = eulerToMatrix(a, 0, 0), ry = eulerToMatrix(0, b, 0), rz = eulerToMatrix(0, 0, c);
  expectNear(eulerToMatrix(a, b, c), matrixProduct(matrixProduct(rx, ry), rz), 1e-6f);
  expectNear(eulerToMatrixZyx(a, b, c), matrixProduct(matrixProduct(rz, ry), rx), 1e-6f);
  expectNear(eulerDegreesToMatrix(90, 0, 0), eulerToMatrix(kPi / 2, 0, 0), 1e-7f);
}

TEST(RotationTest, QuaternionBasics) {
  EXPECT_EQ(quaternionToMatrix({1, 0, 0, 0}), kIdentity);
  Quat const q = eulerToQuaternion(0.4f, -0.2f, 0.9f);
  EXPECT_NEAR(norm(q), 1.0f, 1e-6f);
  // Hamilton product: i x j = k.
  expectNear(quaternionProduct({0, 1, 0, 0}, {0, 0, 1, 0}), Quat{0, 0, 0, 1});
  // The matrix of a product is the product of the matrices (column-vector form).
  Quat const p = eulerToQuaternion(-0.5f, 0.3f, 0.1f);
  expectNear(quaternionToMatrix(quaternionProduct(q, p)),
             matrixProduct(quaternionToMatrix(q), quaternionToMatrix(p)), 1e-5f);
  // A turn of a about z alone.
  Quat const z = eulerToQuaternion(kPi / 2, 0, 0);
  expectNear(z, Quat{std::cos(kPi / 4), 0, 0, std::sin(kPi / 4)});
}

TEST(RotationTest, SlerpEndpointsAndIdentity) {
  Quat const id = {1, 0, 0, 0};
  for (unsigned n : {0u, 64u, 128u, 256u}) EXPECT_EQ(slerpQuaternions(id, id, n), id) << n;
  Quat const q1 = eulerToQuaternion(0.2f, 0, 0);
  Quat const q2 = eulerToQuaternion(0.9f, 0, 0);
  expectNear(slerpQuaternions(q1, q2, 0), q1);
  expectNear(slerpQuaternions(q1, q2, 256), q2);
  // Axes that agree: the scalar part is mixed linearly and the vector part
  // rebuilt along the common axis, so the result stays a unit quaternion.
  Quat const mid = slerpQuaternions(q1, q2, 128);
  float const w = (q1[0] + q2[0]) / 2;
  expectNear(mid, Quat{w, 0, 0, std::sqrt(1 - w * w)}, 1e-5f);
}

// Opposite-sign identities have no rotation axis: the result is still a unit
// quaternion for every weight, never NaN.
TEST(RotationTest, SlerpOfOppositeIdentitiesStaysUnit) {
  Quat const plus = {1, 0, 0, 0}, minus = {-1, 0, 0, 0};
  for (auto const& [a, b] : {std::pair{plus, minus}, std::pair{minus, plus}, std::pair{minus, minus}}) {
    for (unsigned n = 0; n <= 256; n += 16) {
      Quat const q = slerpQuaternions(a, b, n);
      EXPECT_NEAR(norm(q), 1.0f, 1e-6f) << n;
      EXPECT_EQ(q[1], 0.0f);
      EXPECT_EQ(q[2], 0.0f);
      EXPECT_EQ(q[3], 0.0f);
    }
  }
}

}  // namespace
}  // namespace zalvern::math
