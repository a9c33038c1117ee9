// Clouds Max: golden hour over a calm sea. The sun sits low ahead, a broken layer of cumulus
// stands against it with glowing rims, a veil of high cirrus catches the last light, and the
// water carries the sun's path towards the viewer.
// The cumulus are marched only through their slab, in seven steps, with the erosion octave
// used only where the stride resolves it; the cirrus is one flat layer, looked up once.
// The picture repeats every 12000 s (3 h 20 min): every wind and ripple wraps a whole number
// of times in that.
// @period 12000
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

const float BASE = 1.0;      // cumulus base height (the eye is at 0.12 over the sea)
const float TOP = 1.6;       // cumulus top height
const float CIRRUS = 7.0;    // height of the cirrus veil
const float FAR = 18.0;      // march no further along a ray than this
const float NEAR = 2.2;      // no cumulus closer than this
// Extinction of the cumulus: it grows with the density up to DENSE, then stays. The wide ramp
// gives the clouds edges a few pixels soft even far away, which is what lets the picture be
// drawn at 0.4 of the screen's size and scaled up without the rims breaking into steps.
const float DENSE = 1.0;
const float EXTINCTION = 7.0;   // per unit of length in a cloud's core

// Polynomial hash of four lattice ids: no sin(), which is slow on CPU rasterisers.
vec4 hash4(vec4 n)
{
    vec4 q = fract(n * 0.1307 + 0.371);
    q *= q + 23.17;
    return fract(q * q * 2.0);
}

// 2D value noise, periodic in x with `period` cells (the wind blows along x). Corner ids stay
// exact integers so that a corner shared by two cells hashes the same in both.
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

// The same noise with its slope: x is the value, yz its derivatives along p.
vec3 noise2Slope(vec2 p, float period)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    vec2 df = 6.0 * f * (1.0 - f);
    f = f * f * (3.0 - 2.0 * f);
    float x0 = i.x - period * floor(i.x * (1.0 / period));
    float x1 = x0 + 1.0 - period * step(period - 1.5, x0);
    vec4 q = hash4(vec4(x0, x1, x0, x1) + (i.y * 57.0 + vec4(0.0, 0.0, 57.0, 57.0)));
    vec2 r = mix(q.xz, q.yw, f.x);
    vec2 dr = q.yw - q.xz;
    return vec3(mix(r.x, r.y, f.y), df.x * mix(dr.x, dr.y, f.y), df.y * (r.y - r.x));
}

// Wind offsets, each reduced to one lattice period before scaling so that they stay exact
// after weeks of uptime and wrap without a jump. main sets them before anything reads them;
// the zeros only keep the compiler from taking a read inside a function for one before.
float windA = 0.0;   // cumulus coverage, 64-cell period
float windB = 0.0;   // second coverage octave, 128-cell period
float windC = 0.0;   // erosion, 128-cell period
float windD = 0.0;   // cirrus, 64-cell period

// Cumulus coverage of the broad octave, shaped into the slab: flat bases, domed tops. The
// bank thins out towards the eye, leaving the sky overhead clear for the cirrus.
float shape(float h)
{
    return -h * h * 1.8 - max(0.1 - h, 0.0) * 9.0;
}

const vec3 SUN = vec3(0.109147, 0.059534, 0.992241);   // normalize(0.11, 0.06, 1)
const float REACH = 0.2;   // how far towards the sun the self-shadow looks

// The broad field at p, and in `toward` the field REACH towards the sun: the coverage there
// from the slope of the same lookup (REACH is a quarter of a cell, over which the noise is
// nearly straight), the slab's shape and the thinning near the eye exactly, which saves
// each step the second lookup of the coverage it took before.
float broadLit(vec3 p, out float toward)
{
    vec3 c = noise2Slope(p.xz * 1.25 + vec2(windA, 0.0), 64.0);
    float h = (p.y - BASE) * (1.0 / (TOP - BASE));
    float near = NEAR + 2.0 - p.z;
    float b = (c.x * 0.68 - 0.39) * 4.5 + shape(h) - max(near, 0.0) * 1.2;
    toward = b + dot(c.yz, SUN.xz) * (1.25 * REACH * 0.68 * 4.5)
           + shape(h + REACH * SUN.y / (TOP - BASE)) - shape(h)
           + (max(near, 0.0) - max(near - REACH * SUN.z, 0.0)) * 1.2;
    return b;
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

// Sky colour along a direction: violet overhead, rose in the middle, gold at the horizon
// and a hot glow round the sun. Also used for what the sea reflects.
vec3 skyColour(vec3 rd)
{
    float up = max(rd.y, 0.0);
    float mu = max(dot(rd, SUN), 0.0);
    float g = sqrt(up);
    vec3 sky = mix(vec3(1.0, 0.50, 0.20), vec3(0.58, 0.36, 0.50), clamp(g * 2.4, 0.0, 1.0));
    sky = mix(sky, vec3(0.12, 0.15, 0.36), clamp(g * 1.5 - 0.5, 0.0, 1.0));
    float m2 = mu * mu, m4 = m2 * m2, m16 = m4 * m4; m16 *= m16;
    float m64 = m16 * m16; m64 *= m64;
    // Wide warm halo, tighter glow, and the haze along the horizon towards the sun.
    sky += vec3(0.50, 0.22, 0.06) * m4 * 0.5 + vec3(1.0, 0.55, 0.22) * m64 * 0.6;
    sky += vec3(0.30, 0.12, 0.04) * m2 * (1.0 - clamp(up * 6.0, 0.0, 1.0));
    return sky;
}

void main()
{
    // Design points are always 320 high, so this is height-normalised (no stretching at any
    // aspect) and costs no division.
    vec2 uv = (v_position.xy - center) * (1.0 / 320.0);
    vec2 m = (iMouse - center) * (1.0 / 320.0);

    // 12000 s is 5, 4, 6 and 3 of these turns.
    windA = fract(iTime * (1.0 / 2400.0)) * 64.0;
    windB = fract(iTime * (1.0 / 3000.0)) * 128.0;
    windC = fract(iTime * (1.0 / 2000.0)) * 128.0;
    windD = fract(iTime * (1.0 / 4000.0)) * 64.0;

    // Eye just above the water, looking at the sun; the pointer turns the view a little.
    float yaw = clamp(m.x, -0.9, 0.9) * 0.35;
    float pitch = 0.19 + clamp(m.y, -0.5, 0.5) * 0.12;
    vec3 rd = normalize(vec3(uv, 1.3));
    // Small angles: short series instead of trigonometry, which is costly per pixel here.
    float cp = 1.0 - pitch * pitch * 0.5, sp = pitch - pitch * pitch * pitch * (1.0 / 6.0);
    rd = vec3(rd.x, rd.y * cp + rd.z * sp, rd.z * cp - rd.y * sp);
    float cy = 1.0 - yaw * yaw * 0.5, sy = yaw - yaw * yaw * yaw * (1.0 / 6.0);
    rd = vec3(rd.x * cy + rd.z * sy, rd.y, rd.z * cy - rd.x * sy);

    float mu = dot(rd, SUN);
    // llvmpipe works out both sides of a branch for every pixel, so what the sky and the sea
    // share is worked out once before it: the sky's colour (the sea mirrors it) and one noise
    // lookup, the cirrus's broad octave above the horizon and the ripples below it.
    bool above = rd.y > 0.0;
    vec3 seen = skyColour(vec3(rd.x, abs(rd.y), rd.z));
    // Cirrus: one flat layer of long, wind-combed streaks, lit gold near the sun.
    float tc = CIRRUS / max(rd.y, 0.02);
    vec2 cq = tc * rd.xz * vec2(0.13, 0.5) + vec2(windD, 3.0);
    // The sun's path on the water widens with depth; slow ripples break it up (phase bounded,
    // no flicker). Both offsets wrap in whole lattice periods along x, the only axis that tiles.
    float depth = -rd.y;
    vec2 wq = vec2(rd.x * 1.8 / (depth + 0.01), 0.18 / (depth + 0.02))
            + vec2(windC * 0.5 + fract(iTime * (1.0 / 400.0)) * 64.0, 0.0);
    float broad64 = noise2(above ? cq : wq, 64.0);
    vec3 col;
    if (above) {
        // Sun disc, slightly flattened warm white.
        col = seen + vec3(1.0, 0.80, 0.55) * smoothstep(0.99955, 0.99975, mu) * 1.6;
        // (The finer octave inherits twice the wind from the scaling, which its 128-cell period
        // absorbs exactly when the wind wraps.)
        float ci = broad64 * 0.65
                 + noise2(cq * vec2(2.0, 3.0) + vec2(0.0, 1.3), 128.0) * 0.35;
        float veil = clamp((ci - 0.5) * 2.6, 0.0, 1.0) * clamp(1.4 - tc * 0.012, 0.0, 1.0);
        float mcl = max(mu, 0.0);
        float m8 = mcl * mcl; m8 *= m8; m8 *= m8;
        vec3 cirrusCol = mix(vec3(0.95, 0.55, 0.48), vec3(1.0, 0.85, 0.55), m8);
        col = mix(col, cirrusCol * (0.8 + 0.6 * m8), veil * 0.45);
    } else {
        // Calm sea: the sky mirrored with a Fresnel-like ramp, and the sun's glittering path.
        float fres = 0.25 + 0.6 * (1.0 - clamp(-rd.y * 5.0, 0.0, 1.0));
        col = seen * fres * vec3(0.85, 0.82, 0.9) + vec3(0.02, 0.03, 0.07);
        float across = (rd.x - SUN.x * rd.z) / (depth * 1.6 + 0.02);
        // Near the horizon the ripples would be finer than a pixel: let them settle there.
        float ripple = mix(0.55, broad64, clamp(depth * 30.0, 0.0, 1.0));
        float path = max(1.0 - across * across * 0.9, 0.0);
        col += vec3(1.0, 0.62, 0.28) * path * path * (0.25 + ripple * ripple * 1.1)
             * (1.0 - depth * 2.0);
    }

    // Steep rays leave the slab before the bank begins: no march at all.
    if (rd.y > 0.012 && rd.y * (NEAR + 2.0) < TOP) {
        float inv = 1.0 / rd.y;
        float t = max(BASE * inv, NEAR);
        float tEnd = min(TOP * inv, FAR);
        // Exactly seven steps span the slab, each sampled at its middle. Neighbouring pixels
        // sample nearly the same points, so the clouds are smooth: a per-pixel offset of the
        // steps turns every cloud edge into a speckle that stands still while the clouds move
        // through it. Every stride is a whole number of steps, so the samples stay on that grid.
        float dt = (tEnd - t) * (1.0 / 7.0);
        // Height where the march enters: the base, or nearer the top where the bank begins.
        float hIn = (t * rd.y - BASE) * (1.0 / (TOP - BASE));
        // The erosion octave only where the step resolves it, which also drops it far away.
        // (Judged on 0.13 of the slab, a little finer than the step, where it still reads.)
        float ero = clamp(2.0 - (tEnd - t) * 0.78, 0.0, 1.0) * 0.7;

        float trans = 1.0;
        vec3 acc = vec3(0.0);
        float s = max(mu, 0.0);
        float s2 = s * s, s8 = s2 * s2; s8 *= s8;
        float s32 = s8 * s8; s32 *= s32;
        // Backlit: strong forward scattering gives the glowing rims, a broad term the rest.
        float phase = 0.35 + 0.9 * s8 + 2.6 * s32;
        vec3 sunCol = vec3(1.0, 0.58, 0.28) * 2.0;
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
        float flatten = smoothstep(0.1, 0.4, dt);
        t += dt * 0.5;

        // Ten trips hold the seven steps and the steps back that the clouds ask for: fourteen
        // changed no pixel by more than a level, and the longer loop cost every block.
        for (int i = 0; i < 10; i++) {
            vec3 p = t * rd;
            p.xz = mix(p.xz, midXZ, flatten);
            float toward;
            float d = broadLit(p, toward);
            float stride = 1.0;
            // The second coverage octave moves d by at most 0.72: skip it where that
            // cannot reach a cloud, and fade it in before that, so the field stays smooth.
            if (d > -1.3) d += (noise2(p.xz * 2.5 + vec2(windB, 5.3), 128.0) - 0.5) * 1.44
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
                // Erosion: a flat lookup whose lattice is sheared by the height, so that it
                // changes through the slab as a 3D one would, at half of its cost.
                if (ero > 0.0)
                    d -= (noise2(p.xz * 5.5 + vec2(windC + p.y * 9.0, p.y * 7.0), 128.0) - 0.45) * ero;
                if (d > 0.0) {
                    // One sample towards the sun stands in for the self-shadow: thin edges
                    // glow, thick cores go dusky violet.
                    float light = 1.0 / (1.0 + max(toward, 0.0) * 7.0 + min(d, 1.0) * 2.0);
                    float h = clamp((p.y - BASE) * (1.0 / (TOP - BASE)), 0.0, 1.0);
                    vec3 amb = mix(vec3(0.13, 0.10, 0.19), vec3(0.45, 0.29, 0.38), h);
                    c = amb + sunCol * light * phase;
                }
            } else {
                // Clear air: stride further, but only as far as the field cannot rise to a
                // cloud in between (it climbs at most about 4 per unit), so thin clouds are
                // never stepped over in one frame and caught in the next.
                stride = min(floor(max(-d - 0.3, 0.0) / (4.0 * dt)) + 1.0, 6.0);
            }
            // The stretch from the previous sample, or from where the march entered for the
            // first one: there the density differs from this sample's mainly by the known
            // shape of the slab, which keeps the flat underside flat.
            // Only a run of whole steps can end at a cloud, so the stretch is one step long,
            // or half of one for the first.
            bool first = i == 0;
            float hs = (p.y - BASE) * (1.0 / (TOP - BASE));
            float d0 = first ? d + shape(hIn) - shape(hs) : dPrev;
            vec3 c0 = first ? c : cPrev;
            float len = first ? dt * 0.5 : dt;
            if (max(d0, d) > 0.0) {
                float w0 = max(d0, 0.0), w1 = max(d, 0.0);
                float tm = t - len * 0.5;
                // Thinned towards the end of the march, so the far edge of the bank
                // dissolves into the clear strip above the sun instead of stopping.
                float tau = meanDensity(d0, d, DENSE) * (EXTINCTION / DENSE) * len
                          * clamp((FAR - tm) * 0.25, 0.0, 1.0);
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
            if (t > tEnd || trans < 0.1) break;
        }
        // The rest of the slab past the last sample, out to the exit, again by the shape.
        if (dPrev > 0.0 && trans >= 0.1) {
            float tPrev = t - dt * last;
            float len = clamp(tEnd - tPrev, 0.0, dt);
            float hp = (tPrev * rd.y - BASE) * (1.0 / (TOP - BASE));
            float he = ((tPrev + len) * rd.y - BASE) * (1.0 / (TOP - BASE));
            float tau = meanDensity(dPrev, dPrev + shape(he) - shape(hp), DENSE)
                      * (EXTINCTION / DENSE) * len
                      * clamp((FAR - tPrev) * 0.25, 0.0, 1.0);
            float a = 1.0 - exp2(tau * -1.442695);
            acc += trans * a * cPrev;
            tSum += trans * a * tPrev;
            trans *= 1.0 - a;
        }
        // The haze is taken at the mean depth of what was seen, not at the first sample.
        float tHit = tSum / max(1.0 - trans, 0.001);
        // The march stops once 8% of the light is left; count that as opaque, so a pixel
        // does not jump when its last step crosses the limit from one frame to the next.
        float kept = max(trans - 0.1, 0.0) * (1.0 / 0.9);
        acc *= (1.0 - kept) / max(1.0 - trans, 0.001);
        trans = kept;
        // Far clouds sink into the golden haze of the horizon.
        float fog = 1.0 - 1.0 / (1.0 + tHit * tHit * 0.008);
        vec3 haze = vec3(1.0, 0.62, 0.36) + vec3(0.5, 0.3, 0.1) * s8;
        vec3 cloud = mix(acc, haze * (1.0 - trans), fog);
        col = col * trans + cloud;
    }

    // Half a level of dither against banding in the long gradients of the sky.
    col += (fract(dot(gl_FragCoord.xy, vec2(0.7548777, 0.5698403))) - 0.5) * (1.0 / 255.0);
    gl_FragColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
