// Clouds 3D: a layer of fair-weather cumulus seen from the ground, looking a little upwards.
// The ray is marched only through the slab that holds the clouds, in four steps, with longer
// strides through clear air; a cheap 2D coverage map decides where clouds stand, and one more
// octave laid on a slanted plane (so it changes with height too) erodes their edges where a
// cloud is near and the steps are short enough to resolve it.
// The picture repeats every five hours: every wind wraps a whole number of times in that.
// @period 18000
// It looks as it does at full size down to this render scale (bench/scale_quality.sh).
// @lowest-scale 0.4
#ifdef GL_ES
precision mediump float;
#endif

uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;
#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif

const float BASE = 1.0;      // cloud base height (the camera stands at 0)
const float TOP = 1.55;      // cloud top height
const float FAR = 16.0;      // march no further along a ray than this
// The sun's direction, normalize(0.55, 0.42, 0.72), and 0.16 along it in the coverage's lattice
// (x and z scaled by 1.1) and in slab heights.
const vec3 SUN_DIR = vec3(0.550743, 0.420568, 0.720972);
const vec2 SUN_STEP_XZ = vec2(0.096931, 0.126891);
const float SUN_STEP_H = 0.122348;

// Polynomial hash of four lattice ids: no sin(), which is slow on CPU rasterisers.
vec4 hash4(vec4 n)
{
    vec4 q = fract(n * 0.1307 + 0.371);
    q *= q + 23.17;
    return fract(q * q * 2.0);
}

// 2D value noise, periodic in x with `period` cells (the wind blows along x).
float noise2(vec2 p, float period)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    float x0 = i.x - period * floor(i.x * (1.0 / period));
    float x1 = x0 + 1.0 - period * step(period - 1.5, x0);
    vec4 q = hash4(vec4(x0, x1, x0, x1) + (i.y * 57.0 + vec4(0.0, 0.0, 57.0, 57.0)));
    vec2 r = mix(q.xz, q.yw, f.x);
    return mix(r.x, r.y, f.y);
}

// The same noise with its gradient, for a first-order look a short way off.
vec3 noise2g(vec2 p, float period)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    vec2 df = 6.0 * f * (1.0 - f);
    f = f * f * (3.0 - 2.0 * f);
    float x0 = i.x - period * floor(i.x * (1.0 / period));
    float x1 = x0 + 1.0 - period * step(period - 1.5, x0);
    vec4 q = hash4(vec4(x0, x1, x0, x1) + (i.y * 57.0 + vec4(0.0, 0.0, 57.0, 57.0)));
    vec2 r = mix(q.xz, q.yw, f.x);
    vec2 dq = q.yw - q.xz;
    return vec3(mix(r.x, r.y, f.y), mix(dq.x, dq.y, f.y) * df.x, (r.y - r.x) * df.y);
}

// Wind offsets, each reduced to one lattice period before scaling so that they stay exact
// after weeks of uptime and wrap without a jump. The erosion travels a little faster than
// the coverage, so the clouds boil gently as they pass. main sets them before anything reads
// them; the zeros only keep the compiler from taking a read inside a function for one before.
float windA = 0.0;   // coverage, 64-cell period
float windB = 0.0;   // second coverage octave, 128-cell period
float windC = 0.0;   // erosion, 128-cell period

// Coverage of the broad octave alone, shaped into the slab: flat bases, domed tops, and the
// denser the coverage the higher the cloud reaches. Cheap; the light estimate uses it.
float shape(float h)
{
    return -h * h * 1.8 - max(0.1 - h, 0.0) * 9.0;
}

// The broad coverage at p, and in `toward` at a point a little towards the sun (p + 0.16 SUN_DIR),
// which stands in for the self-shadow. That point lies a sixth of a lattice cell away, so the
// noise is carried there along its gradient instead of being looked up a second time.
float broad(vec3 p, out float toward)
{
    vec3 c = noise2g(p.xz * 1.1 + vec2(windA, 0.0), 64.0);
    float h = (p.y - BASE) * (1.0 / (TOP - BASE));
    float cs = c.x + dot(c.yz, SUN_STEP_XZ);
    toward = (cs * 0.68 - 0.36) * 4.5 + shape(h + SUN_STEP_H);
    return (c.x * 0.68 - 0.36) * 4.5 + shape(h);
}

// Mean over a stretch of min(d, cap) clamped at zero, with d linear from d0 to d1: a cloud
// edge that falls between two samples counts for the part of the stretch it fills.
float meanDensity(float d0, float d1, float cap)
{
    vec2 x = vec2(d0, d1);
    vec2 xc = clamp(x, 0.0, cap);
    vec2 g = 0.5 * xc * xc + cap * max(x - cap, 0.0);
    float diff = d1 - d0;
    return abs(diff) > 1e-4 ? (g.y - g.x) / diff : clamp(0.5 * (d0 + d1), 0.0, cap);
}

void main()
{
    // Design points are always 320 high, so this is height-normalised (no stretching at any
    // aspect) and costs no division.
    vec2 uv = (v_position.xy - center) * (1.0 / 320.0);
    vec2 m = clamp((iMouse - center) * (1.0 / 320.0), vec2(-1.0), vec2(1.0));

    windA = fract(iTime * (1.0 / 3600.0)) * 64.0;
    windB = fract(iTime * (1.0 / 4500.0)) * 128.0;
    windC = fract(iTime * (1.0 / 3000.0)) * 128.0;

    // Camera on the ground, pitched up; the pointer turns it a little.
    float yaw = m.x * 0.3;
    float pitch = 0.30 + m.y * 0.16;
    vec3 rd = normalize(vec3(uv, 1.25));
    // Small angles: short series instead of trigonometry, which is costly per pixel here.
    float cp = 1.0 - pitch * pitch * 0.5, sp = pitch - pitch * pitch * pitch * (1.0 / 6.0);
    rd = vec3(rd.x, rd.y * cp + rd.z * sp, rd.z * cp - rd.y * sp);
    float cy = 1.0 - yaw * yaw * 0.5, sy = yaw - yaw * yaw * yaw * (1.0 / 6.0);
    rd = vec3(rd.x * cy + rd.z * sy, rd.y, rd.z * cy - rd.x * sy);

    float mu = dot(rd, SUN_DIR);

    // Sky: deep blue overhead fading to a pale hazy horizon, with a soft sun.
    float up = max(rd.y, 0.0);
    vec3 horizon = vec3(0.70, 0.80, 0.90);
    vec3 sky = mix(horizon, vec3(0.20, 0.42, 0.78), sqrt(up) * 1.1 - up * 0.25);
    float s = max(mu, 0.0);
    float s2 = s * s, s8 = s2 * s2 * s2 * s2;
    float s32 = s8 * s8; s32 *= s32;
    float s256 = s32 * s32; s256 *= s256; s256 *= s256;
    sky += vec3(1.0, 0.90, 0.72) * (s8 * 0.10 + s32 * 0.14 + s256 * 0.5);
    sky += vec3(1.0, 0.97, 0.90) * smoothstep(0.9993, 0.9997, mu) * 2.0;
    // Low, far hills along the horizon, blue with haze, and the land below them.
    if (rd.y < 0.05) {
        float az = rd.x * (1.0 / max(rd.z, 0.2));
        // Two octaves of value noise along the azimuth, their four lattice values in one hash.
        vec2 x = az * vec2(7.0, 23.0) + 20.0;
        vec2 i = floor(x);
        vec2 f = x - i;
        f = f * f * (3.0 - 2.0 * f);
        vec4 q = hash4(vec4(i.x, i.x + 1.0, i.y + 399.0, i.y + 400.0));
        vec2 n = mix(q.xz, q.yw, f) - 0.5;
        float ridge = 0.018 + n.x * 0.0156 + n.y * 0.0042;
        float land = smoothstep(ridge + 0.0015, ridge - 0.0015, rd.y);
        vec3 ground = mix(horizon * 0.86, vec3(0.36, 0.45, 0.47), clamp(-rd.y * 6.0, 0.0, 1.0));
        sky = mix(sky, ground, land);
    }

    vec3 col = sky;

    // Beyond the march the layer is only a band of haze over the horizon: one coverage
    // lookup gives it the rhythm of distant clouds.
    if (rd.y > 0.004 && rd.y < 2.0 * BASE / FAR) {
        // Distance is compressed here so rows near the horizon cannot alias into stripes.
        vec2 q = vec2(rd.x / max(rd.z, 0.2) * 5.0, 0.12 / (rd.y + 0.03));
        float far = smoothstep(0.4, 0.75, noise2(q + vec2(windA, 0.0), 64.0));
        // Fades in above the horizon and out where the marched clouds take over.
        float r = rd.y * (FAR / BASE);
        float fade = clamp(r * 1.4 - 0.2, 0.0, 1.0) * clamp(2.0 - r, 0.0, 1.0);
        col = mix(col, vec3(0.86, 0.89, 0.94), far * fade * 0.6);
    }

    if (rd.y > BASE / FAR) {
        float inv = 1.0 / rd.y;
        float t = BASE * inv;
        float tEnd = min(TOP * inv, FAR);
        // Exactly four steps span the slab, each sampled at its middle: with the density taken
        // as linear between samples, four draw nearly the clouds that six did, for two thirds
        // of the trips, which are most of the frame on a CPU rasteriser; three show slices.
        // Neighbouring pixels sample nearly the same points, so the clouds are smooth: a
        // per-pixel offset of the steps turns every cloud edge into a speckle that stands still while the clouds move
        // through it. Every stride is a whole number of steps, so the samples stay on that grid.
        float dt = (tEnd - t) * (1.0 / 4.0);
        // The erosion octave only where the step resolves it, which also drops it far away
        // (the fade is set in distance, where six steps a slab first put it).
        float ero = clamp(2.2 - dt * 5.333, 0.0, 1.0) * 0.7;

        float trans = 1.0;
        vec3 acc = vec3(0.0);
        // Silver lining: strong forward scattering, plus a broad term for the rest.
        float phase = 0.55 + 1.3 * s8 * s8;
        vec3 sunCol = vec3(1.0, 0.95, 0.86) * 1.45;
        float tSum = 0.0;   // opacity-weighted distance, for the haze
        float last = 1.0;
        // The previous sample: the density between two samples is taken as linear, so a
        // sample that falls just inside a cloud adds little and one deep inside adds a lot,
        // instead of all or nothing, and a cloud's edge moves smoothly between the samples.
        float dPrev = 0.0;
        vec3 cPrev = vec3(0.0);
        // Far away a step spans more than a cloud: samples taken along the ray would cut each
        // cloud into a stack of flat slices, one per step. There the samples share the ray's
        // horizontal midpoint instead, so a far cloud shows the soft profile of the slab.
        vec2 midXZ = (t + tEnd) * 0.5 * rd.xz;
        float flatten = smoothstep(0.3, 0.9, dt);
        t += dt * 0.5;

        for (int i = 0; i < 7; i++) {
            vec3 p = t * rd;
            p.xz = mix(p.xz, midXZ, flatten);
            float toward;
            float d = broad(p, toward);
            float stride = 1.0;
            // The second coverage octave moves d by at most 0.72: skip it where that
            // cannot reach a cloud, and fade it in before that, so the field stays smooth.
            if (d > -1.3) d += (noise2(p.xz * 2.2 + vec2(windB, 5.3), 128.0) - 0.5) * 1.44
                             * min((d + 1.3) * 4.0, 1.0);
            // Landing near a cloud after a long stride: go back to the first skipped step,
            // so entries are sampled exactly as a plain march would and never pop.
            if (d > -0.3 && last > 1.0) {
                t -= (last - 1.0) * dt;
                last = 1.0;
                continue;
            }
            vec3 c = vec3(0.0);
            if (d > -0.3) {
                if (ero > 0.0) {
                    vec2 e = p.xz * 4.6 + p.y * vec2(3.3, -2.1) + vec2(windC, 0.0);
                    d -= (noise2(e, 128.0) - 0.45) * ero;
                }
                if (d > 0.0) {
                    float light = 1.0 / (1.0 + max(toward, 0.0) * 4.0);
                    float h = clamp((p.y - BASE) * (1.0 / (TOP - BASE)), 0.0, 1.0);
                    vec3 amb = mix(vec3(0.30, 0.37, 0.50), vec3(0.68, 0.76, 0.90), h);
                    c = amb + sunCol * light * phase;
                }
            } else {
                // Clear air: stride further, but only as far as the field cannot rise to a
                // cloud in between (it climbs at most about 4 per unit), so thin clouds are
                // never stepped over in one frame and caught in the next.
                stride = min(floor(max(-d - 0.3, 0.0) / (4.0 * dt)) + 1.0, 4.0);
            }
            // The stretch from the previous sample, or from the slab's base for the first
            // one: the base's density differs from this sample's mainly by the known shape
            // of the slab, which keeps the flat underside flat.
            float hs = (p.y - BASE) * (1.0 / (TOP - BASE));
            // Only a run of whole steps can end at a cloud, so the stretch is one step long,
            // or half of one for the first.
            bool first = i == 0;
            float d0 = first ? d + shape(0.0) - shape(hs) : dPrev;
            vec3 c0 = first ? c : cPrev;
            float len = first ? dt * 0.5 : dt;
            if (max(d0, d) > 0.0) {
                float w0 = max(d0, 0.0), w1 = max(d, 0.0);
                float tm = t - len * 0.5;
                // Thinned towards the end of the march, so the layer hands over smoothly
                // to the horizon band instead of stopping at a line.
                float tau = meanDensity(d0, d, 0.5) * 18.0 * len
                          * clamp((FAR - tm) * 0.2, 0.0, 1.0);
                float a = 1.0 - exp2(tau * -1.442695);
                vec3 cs = (c0 * w0 + c * w1) / (w0 + w1);
                acc += trans * a * cs;
                tSum += trans * a * tm;
                trans *= 1.0 - a;
            }
            dPrev = d;
            cPrev = c;
            t += dt * stride;
            last = stride;
            // Tested here rather than at the top: llvmpipe runs the whole body once more for
            // a block whose pixels have all stopped before it sees that the loop is over. The
            // first sample always lies inside the slab, and a step back (the `continue`
            // above, which skips this test) neither leaves it nor dims the light.
            if (t > tEnd || trans < 0.12) break;
        }
        // The rest of the slab past the last sample, out to the exit, again by the shape.
        if (dPrev > 0.0 && trans >= 0.12) {
            float tPrev = t - dt * last;
            float len = clamp(tEnd - tPrev, 0.0, dt);
            float hp = (tPrev * rd.y - BASE) * (1.0 / (TOP - BASE));
            float he = ((tPrev + len) * rd.y - BASE) * (1.0 / (TOP - BASE));
            float tau = meanDensity(dPrev, dPrev + shape(he) - shape(hp), 0.5) * 18.0 * len
                      * clamp((FAR - tPrev) * 0.2, 0.0, 1.0);
            float a = 1.0 - exp2(tau * -1.442695);
            acc += trans * a * cPrev;
            tSum += trans * a * tPrev;
            trans *= 1.0 - a;
        }
        // The haze is taken at the mean depth of what was seen, not at the first sample.
        float tHit = tSum / max(1.0 - trans, 0.001);
        // The march stops once 8% of the light is left; count that as opaque, so a pixel
        // does not jump when its last step crosses the limit from one frame to the next.
        float kept = max(trans - 0.12, 0.0) * (1.0 / 0.88);
        acc *= (1.0 - kept) / max(1.0 - trans, 0.001);
        trans = kept;
        // Distance haze folds far clouds into the horizon colour.
        float fog = 1.0 - 1.0 / (1.0 + tHit * tHit * 0.012);
        vec3 cloud = mix(acc, horizon * (1.0 - trans), fog);
        col = col * trans + cloud;
    }

    // A soft shoulder instead of a hard clip: sunlit cloud keeps its modelling up to white.
    vec3 over = max(col - 0.78, 0.0);
    col -= over - over / (1.0 + over * 4.5);
    // Half a level of dither against banding in the long gradients of the sky.
    col += (fract(dot(gl_FragCoord.xy, vec2(0.7548777, 0.5698403))) - 0.5) * (1.0 / 255.0);
    gl_FragColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
