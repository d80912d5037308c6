// [SECTION] index: set-up · shadow pass · culling · passes in order
#include "front/scene_renderer.h"

#include <algorithm>
#include <cmath>

namespace tv::front {

namespace {

constexpr float kModelPixels = 0.75f;         // pixels a model's simplified outline may stray by
constexpr float kSmallestPartPixels = 2.5f;   // pixels across under which a model's part is left out
constexpr float kOccluderRadius = 6.0f;       // metres: still boxes this big hide what is behind them
constexpr float kOccludedFrom = 12.0f;        // metres from the eye: nearer things are always drawn

Color scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// The view's projection; the sun's direction and the shadow map's size, as the scene and settings set them.
Mat4 viewProjection(const ViewPose& view, int width, int height) {
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    return perspective(view.fieldOfView, aspect, view.nearClip, view.farClip) * viewFrom(view.position, view.rotation);
}

Vec3 sunDirection(const SceneSnapshot& scene) {
    return normalized(scene.light ? rotate(scene.lightRotation, {0, 0, 1}) : normalized({0.35f, -1.0f, 0.45f}));
}

int shadowMapSizeFor(const SceneSnapshot& scene, const GraphicsSettings& settings) {
    return scene.light && scene.light->shadows ? shadowMapSize(settings.qualityLevel) : 0;
}

} // namespace

// [SECTION] set-up

bool SceneRenderer::init(std::string& error) {
    if (!lit_.init(error) || !shadows_.init(error) || !particles_.init(error) || !skidMarks_.init(error) || !contactShadows_.init(error) ||
        !post_.init(error) || !floorReflection_.init(error))
        return false;
    meshes_.init(lit_.instanceBuffer());
    return true;
}

void SceneRenderer::beginFrame(int width, int height, int windowWidth, int windowHeight, const GraphicsSettings& settings) {
    post_.begin(width, height, windowWidth, windowHeight, settings.qualityLevel);
}

// [SECTION] shadow pass

void SceneRenderer::drawShadowMap(const SceneSnapshot& scene, const ViewPose& view, int width, int height,
                                  const GraphicsSettings& settings) {
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    meshes_.uploadModelMeshes();
    const int shadowSize = shadowMapSizeFor(scene, settings);
    shadows_.ensureSize(shadowSize);
    if (shadowSize > 0)
        lightViewProj_ = shadows_.draw(scene, view, frustumPlanes(viewProjection(view, width, height)), settings,
                                       sunDirection(scene), shadowSize, static_cast<GLuint>(target), meshes_);
    // Flushed now, the shadow map is drawn while the caller gathers the rest of the frame: the
    // first draw that reads it waits until it is done.
    if (shadowSize > 0) glFlush();
    shadowMapDrawn_ = true;
}

// [SECTION] culling

void SceneRenderer::render(const SceneSnapshot& scene, const ViewPose& view, const std::vector<Particle>& particles,
                           int width, int height, const GraphicsSettings& settings, const SkidMarks* skidMarks) {
    if (!shadowMapDrawn_) drawShadowMap(scene, view, width, height, settings);
    shadowMapDrawn_ = false;
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const Mat4 viewProj = viewProjection(view, width, height);
    const auto planes = frustumPlanes(viewProj);

    // Culling: opaque and see-through shapes in view, each with the detail its size on
    // screen needs.
    visible_.clear();
    transparent_.clear();
    const float pixelAngle = 2.0f * std::tan(view.fieldOfView * 0.00872665f) / static_cast<float>(std::max(height, 1));
    auto meshFor = [&](const DrawInstance& d, float coarseBelow) {
        // A model's outline may move by most of a pixel.
        return d.mesh >= 0 ? meshes_.modelMesh(d, kModelPixels * pixelAngle * distance(d.centre, view.position))
                           : shapeMesh(d, view.position, coarseBelow);
    };
    for (const DrawInstance& d : scene.instances) {
        if (d.color.a <= 0.001f || !insideAll(planes, d.centre, d.radius, 6)) continue;
        // Smaller than a pixel across (a model's small parts, as calipers and wheel nuts, a few
        // pixels): not drawn. Flat things on the ground seen far off at a grazing angle are
        // thinner still: the height they take on screen decides.
        Vec3 to = d.centre - view.position;
        const float far2 = dot(to, to), smallest = d.mesh >= 0 ? kSmallestPartPixels : 1.0f;
        if (4.0f * d.radius * d.radius < smallest * smallest * pixelAngle * pixelAngle * far2) continue;
        const bool flat = liesFlatOnTheGround(d);
        if (far2 > 4.0f * d.radius * d.radius && flat) {
            const float above = std::max(view.position.y - d.centre.y, 0.3f);
            if (d.radius * above < 1.5f * pixelAngle * far2) continue;
        }
        (d.color.a < 0.99f ? transparent_ : visible_).push_back({&d, meshFor(d, kCoarseBelow), lit_.textureLayer(d.texture, meshes_.models()), flat});
    }
    // What stands wholly behind the buildings from the eye is left out.
    occluders_.begin(view.position, rotate(view.rotation, {1, 0, 0}), rotate(view.rotation, {0, 1, 0}));
    for (const DrawItem& item : visible_) {
        const DrawInstance& d = *item.d;
        if (d.mesh < 0 && d.shape == tv::Shape::Box && !d.moves && !item.ground && d.radius >= kOccluderRadius)
            occluders_.add(d.model, d.centre, d.radius);
    }
    occluders_.finish();
    if (occluders_.count() > 0)
        visible_.erase(std::remove_if(visible_.begin(), visible_.end(),
                                      [&](const DrawItem& item) {
                                          const DrawInstance& d = *item.d;
                                          if (item.ground || distance(d.centre, view.position) <= kOccludedFrom) return false;
                                          return d.radius < kOccluderRadius ? occluders_.hide(d.centre, d.radius)
                                                                            : occluders_.hideBehindOne(d.centre, d.radius);
                                      }),
                       visible_.end());
    drawn_ = static_cast<int>(visible_.size() + transparent_.size());

    // [SECTION] passes in order
    LitFrame frame;
    frame.view = &view;
    frame.viewProj = viewProj;
    frame.lightViewProj = lightViewProj_;
    frame.lightDir = sunDirection(scene);
    frame.lightColour = scene.light ? scaled(scene.light->color, scene.light->intensity) : Color{1, 0.97f, 0.9f, 1};
    frame.shadowSize = shadowMapSizeFor(scene, settings);
    frame.shadowMap = shadows_.texture();
    frame.shadowRadius = shadows_.radius();
    frame.pixelAngle = pixelAngle;
    frame.aspect = aspect;
    frame.qualityLevel = settings.qualityLevel;
    frame.glow = post_.glow();
    probe_.update(scene, frame, settings.qualityLevel, lit_, meshes_);
    frame.envProbe = probe_.texture();
    frame.envLevels = probe_.levels();
    floorReflection_.drawMirrored(visible_, transparent_, frame, meshes_, width, height);
    lit_.begin(frame, width, height);
    lit_.drawOpaque(visible_, meshes_);
    if (contactShadowsShown_) contactShadows_.draw(scene.cars, viewProj);
    // Marks and smoke leave the target's alpha, the glow for the bloom, as it is.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    floorReflection_.blendOverFloor(frame, width, height);
    if (skidMarks) skidMarks_.draw(*skidMarks, viewProj, view.position);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    lit_.drawSky();
    lit_.drawSeeThrough(transparent_, meshes_);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    particles_.draw(particles, view, viewProj, frame.lightDir, frame.lightColour);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

} // namespace tv::front
