#pragma once
// The shared 3D math of rotations: row-major 3 x 3 matrices applied to row
// vectors, scalar-first quaternions and Euler angles. Which precision each
// function computes in is part of its contract: the single- and
// double-precision variants give different bits and are not interchangeable.

#include <array>

namespace zalvern::math {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>;  // element (i, j) at 3 x i + j
using Quat = std::array<float, 4>;  // (w, x, y, z)

// A x B in single precision.
Mat3 matrixProduct(Mat3 const& a, Mat3 const& b);
// A x B, each element's products and sums in double precision.
Mat3 matrixProductDouble(Mat3 const& a, Mat3 const& b);

// Row vector times matrix: out(j) = sum over i of v(i) x M(i, j).
Vec3 vectorTimesMatrix(Vec3 const& v, Mat3 const& m);
Vec3 vectorTimesMatrixDouble(Vec3 const& v, Mat3 const& m);
Vec3 vectorTimesMatrixXyz(float x, float y, float z, Mat3 const& m);
// Matrix times column vector: out(i) = sum over j of M(i, j) x v(j), double.
Vec3 matrixTimesVectorDouble(Mat3 const& m, Vec3 const& v);

// The rotation matrix of a unit quaternion, single precision.
Mat3 quaternionToMatrix(Quat const& q);
// The Hamilton product q1 x q2, single precision.
Quat quaternionProduct(Quat const& q1, Quat const& q2);

// Rx(aboutX) x Ry(aboutY) x Rz(aboutZ), angles in radians.
Mat3 eulerToMatrix(float aboutX, float aboutY, float aboutZ);
// eulerToMatrix of angles given in degrees.
Mat3 eulerDegreesToMatrix(float aboutX, float aboutY, float aboutZ);
// Rz(aboutZ) x Ry(aboutY) x Rx(aboutX), angles in radians.
Mat3 eulerToMatrixZyx(float aboutX, float aboutY, float aboutZ);
// The unit quaternion of the angles, the turn about z first.
Quat eulerToQuaternion(float aboutZ, float aboutY, float aboutX);

// Interpolates from q1 (n = 0) to q2 (n = 256) with the weight n / 256,
// separately on the rotation angle and on the axis direction.
Quat slerpQuaternions(Quat const& q1, Quat const& q2, unsigned n);

}  // namespace zalvern::math
