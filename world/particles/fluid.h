#pragma once

#include "core/value_types.h"

#include <array>
#include <cstdint>
#include <vector>

// The wind's tuning values, as stored in the wind data file.
struct FluidTunables
{
    float velocity_diffusion = 0.0f;
    float pressure_diffusion = 0.0f;
    float velocity_friction_a = 0.001f;
    float velocity_friction_b = 0.01f;
    float velocity_friction_c = 0.01f;
    float vorticity = 0.4f;
    float pressure_accelleration = 2.0f;
    float velocity_advection = 50.0f;
    float pressure_advection = 50.0f;
};

// The tile area of the level that the grid stands for, in tile coordinates.
struct FluidWindow
{
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 32;
    int32_t right = 48;
};

// The wind: a small fluid on a 48 x 32 grid of tile-sized cells that wraps at its edges, so the level
// area it covers can follow the camera without moving data. Solid cells (the obstacle mask, filled by the
// scene) take no wind. Reference counted for the scripts; logic thread only.
class qo_fluid
{
public:
    static constexpr int kWidth = 48;
    static constexpr int kHeight = 32;
    static constexpr int kCells = kWidth * kHeight;
    static constexpr const char* kDataPath = "content/data/wind_data";

    // Default tunables, then those of the wind data file when it loads.
    qo_fluid();
    qo_fluid(const qo_fluid&) = delete;
    qo_fluid& operator=(const qo_fluid&) = delete;

    void AddRef() { ++refCount_; }
    void Release();

    // Velocities 0, pressure 1 everywhere, no obstacles.
    void Reset();
    void update(float dt);
    // (x, y) in grid units inside the window; strength is clamped to [0, 1].
    void add_velocity(float x, float y, const vec2& velocity, float strength);
    void load();
    void save() const;

    // Grid point (gx, gy) = world point / 48 - 0.5, so cell centres sit on whole numbers.
    // The solid fraction around the point.
    float SampleObstacle(float gx, float gy) const;
    // The current velocity, bilinear over the open cells around the point (0 when all four are solid).
    float SampleVelocityX(float gx, float gy) const { return SampleField(vx_[0], gx, gy); }
    float SampleVelocityY(float gx, float gy) const { return SampleField(vy_[0], gx, gy); }
    // All three samples a particle needs, from one look at the corners.
    struct WindSample
    {
        float solid = 0.0f;
        float vx = 0.0f;
        float vy = 0.0f;
    };
    WindSample SampleWind(float gx, float gy) const;

    // Cells are addressed by wrapped column and row.
    static int Index(int column, int row) { return kWidth * Wrap(row, kHeight) + Wrap(column, kWidth); }
    static int Wrap(int value, int size)
    {
        const int r = value % size;
        return r < 0 ? r + size : r;
    }
    void SetObstacle(int column, int row, bool solid) { obstacles_[Index(column, row)] = solid ? 1 : 0; }
    bool IsSolid(int column, int row) const { return obstacles_[Index(column, row)] != 0; }
    float VelocityX(int column, int row) const { return vx_[0][Index(column, row)]; }
    float VelocityY(int column, int row) const { return vy_[0][Index(column, row)]; }
    float Pressure(int column, int row) const { return pressure_[0][Index(column, row)]; }
    void SetVelocity(int column, int row, float x, float y)
    {
        vx_[0][Index(column, row)] = x;
        vy_[0][Index(column, row)] = y;
    }
    void SetPressure(int column, int row, float p) { pressure_[0][Index(column, row)] = p; }

    FluidWindow window;
    FluidTunables tunables;
    // Diffusion passes per update; nothing changes it.
    int32_t iterations = 1;
    // Skips the pressure acceleration and the velocity advection; nothing sets it.
    bool paused = false;

private:
    using Field = std::vector<float>;
    struct Corners
    {
        std::array<int, 4> index;
        std::array<float, 4> weight;
    };

    ~qo_fluid() = default;
    // The four cells around a grid point and their bilinear weights; non-finite points give cell 0.
    static Corners CornersAt(float gx, float gy);
    float SampleField(const Field& field, float gx, float gy) const;
    bool Moves(int cell) const { return vx_[0][cell] > 1e-5f || vy_[0][cell] > 1e-5f; }

    void ClearObstacles();
    void Diffuse(const Field& source, Field& destination, float coefficient) const;
    void Vorticity(float coefficient);
    float Curl(int column, int row) const;
    void PressureAcceleration(float coefficient);
    void Friction(float a, float b, float c);
    void Push(const Field& source, Field& destination, float coefficient) const;
    void Pull(const Field& source, Field& destination, float coefficient) const;
    void NormalisedPull(const Field& source, Field& destination, float coefficient);

    uint32_t refCount_ = 1;
    float dt_ = 0.0f;
    // Current, and two work fields the steps swap with it.
    std::array<Field, 3> vx_;
    std::array<Field, 3> vy_;
    std::array<Field, 2> pressure_;
    std::vector<uint8_t> obstacles_;
    // The normalised pull's back-traced corners, their weights and each cell's accumulated weight.
    std::vector<Corners> traced_;
    std::vector<uint8_t> hasTrace_;
    Field accumulated_;
};
