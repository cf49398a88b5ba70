#pragma once
// 4×4 matrix of transforms, cameras and skinning. Column vectors: a point p becomes M × p, so
// A × B applies B first. Stored column by column (the layout shaders receive).

#include <array>

#include "engine/quaternion.h"
#include "engine/vector3.h"
#include "engine/vector4.h"

namespace engine {

struct Matrix4x4 {
    // Column-major: element (row r, column c) is m[c * 4 + r]. Zero by default.
    std::array<float, 16> m{};

    constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }
    constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }
    constexpr bool operator==(const Matrix4x4&) const = default;

    static constexpr Matrix4x4 Identity() {
        Matrix4x4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    // From 16 numbers given row by row (how people write matrices down).
    static constexpr Matrix4x4 FromRows(const std::array<float, 16>& rows) {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r(i, j) = rows[i * 4 + j];
        return r;
    }

    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 s);
    // Translation × rotation × scale: scales first, then rotates, then moves.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Projection of a camera looking down -z in its own space (clip z from -1 at near to 1 at
    // far); fov is the vertical angle in degrees.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float near, float far);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float near, float far);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;

    Matrix4x4 Transpose() const;
    // The inverse; the zero matrix when this one cannot be inverted.
    Matrix4x4 Inverse() const;
    float Determinant() const;
    bool IsIdentity() const { return *this == Identity(); }

    Vector4 GetRow(int row) const {
        return {(*this)(row, 0), (*this)(row, 1), (*this)(row, 2), (*this)(row, 3)};
    }
    Vector4 GetColumn(int column) const {
        return {m[column * 4], m[column * 4 + 1], m[column * 4 + 2], m[column * 4 + 3]};
    }
    void SetRow(int row, Vector4 v);
    void SetColumn(int column, Vector4 v);

    // A point with the projective divide; MultiplyPoint3x4 ignores the fourth row (affine).
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // A direction: no translation.
    Vector3 MultiplyVector(Vector3 v) const;

    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
};

}  // namespace engine
