// Clouds 3D: a layer of fair-weather cumulus seen from the ground, looking a little upwards.
// The ray is marched only through the slab that holds the clouds, with long strides through
// clear air and short ones inside; a cheap 2D coverage map decides where clouds stand and a
// single 3D octave erodes their edges only where a cloud is near.
#ifdef GL_ES
precision mediump float;
#endif

uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;

const float BASE = 1.0;      // cloud base height (the camera stands at 0)
const float TOP = 1.55;      // cloud top height
const float FAR = 16.0;      // march no further along a ray than this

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
    float x0 = i.x - period * floor(i.x / period);
    float x1 = x0 + 1.0 - period * step(period - 1.5, x0);
    vec4 q = hash4(vec4(x0, x1, x0, x1) + (i.y * 57.0 + vec4(0.0, 0.0, 57.0, 57.0)));
    vec2 r = mix(q.xz, q.yw, f.x);
    return mix(r.x, r.y, f.y);
}

// 3D value noise, periodic in x with `period` cells.
float noise3(vec3 p, float period)
{
    vec3 i = floor(p);
    vec3 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    float x0 = i.x - period * floor(i.x / period);
    float x1 = x0 + 1.0 - period * step(period - 1.5, x0);
    vec4 n = vec4(x0, x1, x0, x1) + (i.y * 57.0 + i.z * 113.0 + vec4(0.0, 0.0, 57.0, 57.0));
    vec4 q = mix(hash4(n), hash4(n + 113.0), f.z);
    vec2 r = mix(q.xz, q.yw, f.x);
    return mix(r.x, r.y, f.y);
}

// Wind offsets, each reduced to one lattice period before scaling so that they stay exact
// after weeks of uptime and wrap without a jump. The detail travels a little faster than
// the coverage, so the clouds boil gently as they pass.
float windA;   // coverage, 64-cell period
float windB;   // second coverage octave, 128-cell period
float windC;   // 3D erosion, 128-cell period

// Coverage of the broad octave alone, shaped into the slab: flat bases, domed tops, and the
// denser the coverage the higher the cloud reaches. Cheap; the light estimate uses it.
float broad(vec3 p)
{
    float c = noise2(p.xz * 1.1 + vec2(windA, 0.0), 64.0);
    float h = (p.y - BASE) * (1.0 / (TOP - BASE));
    return (c * 0.68 - 0.36) * 4.5 - h * h * 1.8 - max(0.1 - h, 0.0) * 9.0;
}

void main()
{
    vec2 res = max(iResolution, vec2(1.0));
    vec2 uv = (gl_FragCoord.xy - 0.5 * res) / res.y;   // height-normalised: no stretching
    vec2 m = iMouse / max(2.0 * center, vec2(1.0)) - 0.5;

    windA = mod(iTime, 2400.0) * (64.0 / 2400.0);
    windB = mod(iTime, 3000.0) * (128.0 / 3000.0);
    windC = mod(iTime, 2000.0) * (128.0 / 2000.0);

    // Camera on the ground, pitched up; the pointer turns it a little.
    float yaw = m.x * 0.5;
    float pitch = 0.30 + m.y * 0.16;
    vec3 rd = normalize(vec3(uv, 1.25));
    // Small angles: short series instead of trigonometry, which is costly per pixel here.
    float cp = 1.0 - pitch * pitch * 0.5, sp = pitch - pitch * pitch * pitch * (1.0 / 6.0);
    rd = vec3(rd.x, rd.y * cp + rd.z * sp, rd.z * cp - rd.y * sp);
    float cy = 1.0 - yaw * yaw * 0.5, sy = yaw - yaw * yaw * yaw * (1.0 / 6.0);
    rd = vec3(rd.x * cy + rd.z * sy, rd.y, rd.z * cy - rd.x * sy);

    vec3 sunDir = normalize(vec3(0.55, 0.42, 0.72));
    float mu = dot(rd, sunDir);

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
    // Below the horizon: a far, hazy land.
    sky = mix(sky, vec3(0.40, 0.47, 0.50), clamp(-rd.y * 5.0, 0.0, 1.0));

    float dither = fract(dot(gl_FragCoord.xy, vec2(0.7548777, 0.5698403)));
    vec3 col = sky;

    if (rd.y > 0.015) {
        float inv = 1.0 / rd.y;
        float t = BASE * inv;
        float tEnd = min(TOP * inv, FAR);
        // Stride scales with the slab's length along the ray. Every stride is a whole number
        // of steps, so samples stay on the per-pixel dithered grid and layers cannot line up.
        float dt = clamp((tEnd - t) * 0.1, 0.05, 0.3);
        t += dt * dither;
        // The 3D octave only where the stride resolves it, which also drops it far away.
        float ero = clamp(2.2 - dt * 8.0, 0.0, 1.0) * 0.7;

        float trans = 1.0;
        vec3 acc = vec3(0.0);
        // Silver lining: strong forward scattering, plus a broad term for the rest.
        float phase = 0.55 + 1.3 * s8 * s8;
        vec3 sunCol = vec3(1.0, 0.95, 0.86) * 1.45;
        float tHit = FAR;

        for (int i = 0; i < 14; i++) {
            if (t > tEnd || trans < 0.05) break;
            vec3 p = t * rd;
            float d = broad(p);
            float stride = 1.0;
            // The second coverage octave moves d by at most 0.72: skip it where that
            // cannot reach a cloud.
            if (d > -1.0) d += (noise2(p.xz * 2.2 + vec2(windB, 5.3), 128.0) - 0.5) * 1.44;
            if (d > -0.3) {
                if (ero > 0.0) d -= (noise3(p * 4.6 + vec3(windC, 0.0, 0.0), 128.0) - 0.45) * ero;
                if (d > 0.0) {
                    float dens = min(d * 2.0, 1.0) * 9.0;
                    tHit = min(tHit, t);
                    // One sample towards the sun stands in for the self-shadow.
                    float toward = max(broad(p + sunDir * 0.16), 0.0);
                    float light = 1.0 / (1.0 + toward * 4.0);
                    float h = clamp((p.y - BASE) * (1.0 / (TOP - BASE)), 0.0, 1.0);
                    vec3 amb = mix(vec3(0.30, 0.37, 0.50), vec3(0.68, 0.76, 0.90), h);
                    vec3 c = amb + sunCol * light * phase;
                    float a = 1.0 - 1.0 / (1.0 + dens * dt);
                    acc += trans * a * c;
                    trans *= 1.0 - a;
                }
            } else {
                stride = min(floor(-d * 3.0) + 1.0, 4.0);   // clear air: skip further
            }
            t += dt * stride;
        }
        // Distance haze folds far clouds into the horizon colour.
        float fog = 1.0 - 1.0 / (1.0 + tHit * tHit * 0.012);
        vec3 cloud = mix(acc, horizon * (1.0 - trans), fog);
        col = sky * trans + cloud;
    }

    col += (dither - 0.5) / 255.0;
    gl_FragColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
