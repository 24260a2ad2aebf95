#pragma once
// The six emitter shapes: a point, a ring, a thick line, a rectangular frame, a Bezier curve and
// a picture whose darker pixels are chosen more often.

#include <string>
#include <vector>

#include "toolkit/animation/bezier.h"
#include "toolkit/particles/emitter_shape.h"

class TPointEmitterShape : public TBaseEmitterShape {
  public:
    TVec3 m_Point;

    TVec3 GetParticlePosition(const TVec3& vOrigin, const TVec3& vItemScale) override;
    TEmitterShapeType GetType() const override { return SHAPE_POINT; }
    void Render(const TVec3& vOrigin) const override;
    std::unique_ptr<TBaseEmitterShape> Clone() const override;
    void VisitFields(TParticleFieldVisitor& v) override;
};

class TCircleEmitterShape : public TBaseEmitterShape {
  public:
    float m_OuterRadius = 0;
    float m_InnerRadius = 0;
    TVec3 m_Center;
    float m_RotationOfLastParticle = 0;  // degrees; births aimed outwards read it

    TVec3 GetParticlePosition(const TVec3& vOrigin, const TVec3& vItemScale) override;
    TEmitterShapeType GetType() const override { return SHAPE_CIRCLE; }
    float GetLastBirthAngle() const override { return m_RotationOfLastParticle; }
    void Render(const TVec3& vOrigin) const override;
    std::unique_ptr<TBaseEmitterShape> Clone() const override;
    void VisitFields(TParticleFieldVisitor& v) override;
};

class TLineEmitterShape : public TBaseEmitterShape {
  public:
    TVec3 m_Point1;
    TVec3 m_Point2;
    float m_Radius = 0;

    TVec3 GetParticlePosition(const TVec3& vOrigin, const TVec3& vItemScale) override;
    TEmitterShapeType GetType() const override { return SHAPE_LINE; }
    void Render(const TVec3& vOrigin) const override;
    std::unique_ptr<TBaseEmitterShape> Clone() const override;
    void VisitFields(TParticleFieldVisitor& v) override;
};

class TRectangleEmitterShape : public TBaseEmitterShape {
  public:
    TVec3 m_OuterMin;
    TVec3 m_OuterMax;
    TVec3 m_InnerMin;
    TVec3 m_InnerMax;
    float m_Rotation = 0;

    TVec3 GetParticlePosition(const TVec3& vOrigin, const TVec3& vItemScale) override;
    TEmitterShapeType GetType() const override { return SHAPE_RECTANGLE; }
    void Render(const TVec3& vOrigin) const override;
    std::unique_ptr<TBaseEmitterShape> Clone() const override;
    void VisitFields(TParticleFieldVisitor& v) override;
};

class TBezierEmitterShape : public TBaseEmitterShape {
  public:
    TBezierFunction m_BezierFunction;
    float m_Radius = 0;
    float m_Rotation = 0;

    TVec3 GetParticlePosition(const TVec3& vOrigin, const TVec3& vItemScale) override;
    TEmitterShapeType GetType() const override { return SHAPE_BEZIER; }
    void Render(const TVec3& vOrigin) const override;
    std::unique_ptr<TBaseEmitterShape> Clone() const override;
    void VisitFields(TParticleFieldVisitor& v) override;
};

class TImageEmitterShape : public TBaseEmitterShape {
  public:
    std::string m_ImagePath;
    // Running sums of the pixel weights in row order; m_RandomLimit is the total.
    std::vector<uint64_t> m_RandomDataArray;
    int m_ImageWidth = 0;
    int m_ImageHeight = 0;
    int m_ArrayLength = 0;
    uint64_t m_RandomLimit = 0;
    TVec3 m_Scale{1, 1, 1};
    TVec3 m_Center;
    float m_Rotation = 0;

    TVec3 GetParticlePosition(const TVec3& vOrigin, const TVec3& vItemScale) override;
    TEmitterShapeType GetType() const override { return SHAPE_IMAGE; }
    std::unique_ptr<TBaseEmitterShape> Clone() const override;
    void VisitFields(TParticleFieldVisitor& v) override;
    // Loads the picture into memory and builds the weights; a picture that fails to load
    // leaves the shape giving the origin.
    void Init() override;
    // Builds the weights from the first colour byte of each pixel (rows of 3-byte pixels).
    void SetImageData(const uint8_t* vRGB, int vWidth, int vHeight);
};
