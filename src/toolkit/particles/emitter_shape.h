#pragma once
// Where an emitter's particles are born. Each shape draws a birth position around the emitter's
// origin; its fields are the shape record of the definition file, after the 4-byte type code.

#include <cstdint>
#include <memory>

#include "toolkit/math/vec3.h"
#include "toolkit/particles/particle_fields.h"

enum TEmitterShapeType : int32_t {
    SHAPE_POINT = 0,
    SHAPE_CIRCLE = 1,
    SHAPE_LINE = 2,
    SHAPE_RECTANGLE = 3,
    SHAPE_BEZIER = 4,
    SHAPE_IMAGE = 5,
};

class TBaseEmitterShape {
  public:
    virtual ~TBaseEmitterShape() = default;

    // A birth position for an emitter at vOrigin whose particles are scaled by vItemScale.
    virtual TVec3 GetParticlePosition(const TVec3& vOrigin, const TVec3& vItemScale) = 0;
    virtual TEmitterShapeType GetType() const = 0;
    // Debug outline around vOrigin (through the installed debug line routine).
    virtual void Render(const TVec3& vOrigin) const { (void)vOrigin; }
    virtual std::unique_ptr<TBaseEmitterShape> Clone() const = 0;
    // The shape record's fields in file order.
    virtual void VisitFields(TParticleFieldVisitor& vVisitor) = 0;
    // The angle of the last birth around the shape (the ring's), 0 for the others.
    virtual float GetLastBirthAngle() const { return 0; }
    // Work done once the record is read (the image shape loads its picture); nothing by default.
    virtual void Init() {}
};

// A shape of that type with default fields, or null for an unknown code.
std::unique_ptr<TBaseEmitterShape> CreateEmitterShape(int32_t vType);
// The JSON name of a shape type ("point", "circle", ...) and back (-1 when unknown).
const char* EmitterShapeName(TEmitterShapeType vType);
int32_t EmitterShapeTypeFromName(const std::string& vName);
