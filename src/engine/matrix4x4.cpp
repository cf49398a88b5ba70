/*
 * Builds transform and projection matrices, combines and inverts them, and applies them to points
 * and directions. Some code goes through (row, column) and some indexes m directly, so both depend
 * on element (r, c) being m[c * 4 + r], with the translation in m[12] to m[14]. A new matrix is
 * all zero, so builders that do not start from Identity write just the elements that differ from
 * zero. Determinant and Inverse share the 2×2 minors computed by MinorsOf.
 */
#include "engine/matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r = Identity();
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// Expects a unit quaternion and does not normalise it; another length would distort the result.
// The doubled components supply the factor 2 of each term. For 90° about z, q is about (0, 0,
// 0.707, 0.707), so zz and wz are both 1 and the first column becomes (0, 1, 0): the x axis turns
// into y.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    const float x = q.x * 2, y = q.y * 2, z = q.z * 2;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    Matrix4x4 r;
    r(0, 0) = 1 - (yy + zz);
    r(1, 0) = xy + wz;
    r(2, 0) = xz - wy;
    r(0, 1) = xy - wz;
    r(1, 1) = 1 - (xx + zz);
    r(2, 1) = yz + wx;
    r(0, 2) = xz + wy;
    r(1, 2) = yz - wx;
    r(2, 2) = 1 - (xx + yy);
    r(3, 3) = 1;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    // Keeps w at 1, so that a translation applied afterwards still takes effect.
    r.m[15] = 1;
    return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 r = Rotate(rotation);
    // Scaling the columns of the rotation equals multiplying by a scale matrix on the right,
    // without a full product. The position is written afterwards and stays unscaled: with no
    // rotation, scale 2 and position (5, 0, 0) take (1, 0, 0) to (7, 0, 0).
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= scale.x;
        r(row, 1) *= scale.y;
        r(row, 2) *= scale.z;
    }
    r.m[12] = position.x;
    r.m[13] = position.y;
    r.m[14] = position.z;
    return r;
}

// near and far must differ, since both depth terms divide by their difference. With near 1 and far
// 3 these terms are -2 and -3: z = -1 gives -1 with w 1, and z = -3 gives 3 with w 3, which is 1
// after the divide.
Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float near, float far) {
    const float f = 1.0f / std::tan(fovDegrees * Quaternion::kDegToRad * 0.5f);
    Matrix4x4 r;
    // An aspect of 0 flattens x to 0 instead of dividing by zero.
    r(0, 0) = aspect != 0 ? f / aspect : 0;
    r(1, 1) = f;
    r(2, 2) = (far + near) / (near - far);
    r(2, 3) = 2 * far * near / (near - far);
    // Sets the resulting w to -z, the distance in front of the camera, which makes far things
    // smaller after the divide.
    r(3, 2) = -1;
    return r;
}

// Maps each range onto -1 to 1 and leaves w at 1, so distance does not change size. The two ends
// of each range must differ. For left 0 and right 800 the x scale is 0.0025 and the shift -1, so
// 800 lands on 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float near,
                           float far) {
    Matrix4x4 r = Identity();
    r(0, 0) = 2 / (right - left);
    r(1, 1) = 2 / (top - bottom);
    r(2, 2) = -2 / (far - near);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(far + near) / (far - near);
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    // Column c of the product is this matrix applied to column c of o. The result is built in a
    // separate r, so a = a * b reads unchanged operands.
    for (int c = 0; c < 4; ++c) {
        const float b0 = o.m[c * 4], b1 = o.m[c * 4 + 1], b2 = o.m[c * 4 + 2], b3 = o.m[c * 4 + 3];
        for (int row = 0; row < 4; ++row)
            r.m[c * 4 + row] = m[row] * b0 + m[4 + row] * b1 + m[8 + row] * b2 + m[12 + row] * b3;
    }
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r(i, j) = (*this)(j, i);
    return r;
}

namespace {
// Cofactor expansion along 2×2 minors of the top and bottom row pairs.
struct Minors {
    // The s values come from rows 0 and 1, the c values from rows 2 and 3. Digits 0 to 5 stand for
    // the column pairs 01, 02, 03, 12, 13 and 23, so an s and a c whose digits add up to 5 cover
    // all four columns.
    float s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
};
Minors MinorsOf(const Matrix4x4& a) {
    auto e = [&](int r, int c) { return a(r, c); };
    // The values fill the fields by position, so their order must match the declaration.
    return {e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1), e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2),
            e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3), e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2),
            e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3), e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3),
            e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1), e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2),
            e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3), e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2),
            e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3), e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3)};
}
}  // namespace

float Matrix4x4::Determinant() const {
    const Minors n = MinorsOf(*this);
    return n.s0 * n.c5 - n.s1 * n.c4 + n.s2 * n.c3 + n.s3 * n.c2 - n.s4 * n.c1 + n.s5 * n.c0;
}

Matrix4x4 Matrix4x4::Inverse() const {
    const Minors n = MinorsOf(*this);
    const float det =
        n.s0 * n.c5 - n.s1 * n.c4 + n.s2 * n.c3 + n.s3 * n.c2 - n.s4 * n.c1 + n.s5 * n.c0;
    // Only an exact zero or a non-finite determinant is refused. A tolerance would reject usable
    // matrices: a uniform scale of 0.001 has a determinant of about 1e-9.
    if (det == 0 || !std::isfinite(det)) return {};
    const float k = 1.0f / det;
    auto e = [&](int r, int c) { return (*this)(r, c); };
    // Each element is a cofactor from the transposed position, divided by the determinant. Columns
    // 0 and 1 use the c minors and columns 2 and 3 the s minors.
    Matrix4x4 r;
    r(0, 0) = (e(1, 1) * n.c5 - e(1, 2) * n.c4 + e(1, 3) * n.c3) * k;
    r(0, 1) = (-e(0, 1) * n.c5 + e(0, 2) * n.c4 - e(0, 3) * n.c3) * k;
    r(0, 2) = (e(3, 1) * n.s5 - e(3, 2) * n.s4 + e(3, 3) * n.s3) * k;
    r(0, 3) = (-e(2, 1) * n.s5 + e(2, 2) * n.s4 - e(2, 3) * n.s3) * k;
    r(1, 0) = (-e(1, 0) * n.c5 + e(1, 2) * n.c2 - e(1, 3) * n.c1) * k;
    r(1, 1) = (e(0, 0) * n.c5 - e(0, 2) * n.c2 + e(0, 3) * n.c1) * k;
    r(1, 2) = (-e(3, 0) * n.s5 + e(3, 2) * n.s2 - e(3, 3) * n.s1) * k;
    r(1, 3) = (e(2, 0) * n.s5 - e(2, 2) * n.s2 + e(2, 3) * n.s1) * k;
    r(2, 0) = (e(1, 0) * n.c4 - e(1, 1) * n.c2 + e(1, 3) * n.c0) * k;
    r(2, 1) = (-e(0, 0) * n.c4 + e(0, 1) * n.c2 - e(0, 3) * n.c0) * k;
    r(2, 2) = (e(3, 0) * n.s4 - e(3, 1) * n.s2 + e(3, 3) * n.s0) * k;
    r(2, 3) = (-e(2, 0) * n.s4 + e(2, 1) * n.s2 - e(2, 3) * n.s0) * k;
    r(3, 0) = (-e(1, 0) * n.c3 + e(1, 1) * n.c1 - e(1, 2) * n.c0) * k;
    r(3, 1) = (e(0, 0) * n.c3 - e(0, 1) * n.c1 + e(0, 2) * n.c0) * k;
    r(3, 2) = (-e(3, 0) * n.s3 + e(3, 1) * n.s1 - e(3, 2) * n.s0) * k;
    r(3, 3) = (e(2, 0) * n.s3 - e(2, 1) * n.s1 + e(2, 2) * n.s0) * k;
    return r;
}

void Matrix4x4::SetRow(int row, Vector4 v) {
    (*this)(row, 0) = v.x;
    (*this)(row, 1) = v.y;
    (*this)(row, 2) = v.z;
    (*this)(row, 3) = v.w;
}

void Matrix4x4::SetColumn(int column, Vector4 v) {
    m[column * 4] = v.x;
    m[column * 4 + 1] = v.y;
    m[column * 4 + 2] = v.z;
    m[column * 4 + 3] = v.w;
}

// A resulting w of 0, such as a point in the camera's own plane under Perspective, gives (0, 0, 0)
// instead of infinities.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4(p, 1);
    const float w = r.w != 0 ? 1.0f / r.w : 0;
    return {r.x * w, r.y * w, r.z * w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out m[12] to m[14], so moving an object does not change its directions. Scale still
// applies, and the result is not normalised.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

}  // namespace engine
