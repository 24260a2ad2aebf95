// The Direct3D 9 stand-in.

#include <SDL_opengl.h>

#include "platform/render/direct3d_backends.h"
#include "platform/render/renderer.h"
#include "base/log.h"

// Logs each step, creates the OpenGL context through the base class, then requires the
// texture-size check. A base failure keeps the base's error text, and a caps failure replaces it.
bool TDirect3D9Backend::Create(const TDisplayMode& mode, std::string& error) {
    Log.LogStatus("Querying D3D9 mode, checking device capabilities", "InitializeRenderer");
    if (!TOpenGLBackend::Create(mode, error)) {
        Log.LogError("Unable to create D3D9 device", "InitializeRenderer");
        return false;
    }
    Log.LogStatus("Hardware Vertex Processing Used", "InitializeRenderer");
    // Runs only after the context exists, since glGetIntegerv needs a current GL context.
    if (!CapsAcceptable("Checking D3D9 caps:", "D3D9 caps OK")) {
        error = "texture size below 1024";
        return false;
    }
    return true;
}

void TDirect3D9Backend::LogDeviceCreated() {
    Log.LogStatus("Depth format D24S8 supported", "InitializeRenderer");
}

// 32-bit with alpha; a render target has no alpha; 16-bit storage uses 4 bits a channel.
unsigned TDirect3D9Backend::TextureFormat(const TSprite& sprite) const {
    if (sprite.isTarget) return GL_RGB8;
    return GetRenderState().LowColorMode ? GL_RGBA4 : GL_RGBA8;
}
