// Julia set drawn from its distance estimate: thin glowing filaments on a night background,
// the parameter c gliding just outside the main cardioid of the Mandelbrot set.
// Every motion turns a whole number of times in the period, so the picture repeats every
// 2 h 40 min.
// @period 9600
// Every part of the picture, the filament line too, is sized in plane units and falls off
// smoothly, so a half-size render scaled up bilinear still shows the same picture.
// @lowest-scale 0.5
#ifdef GL_ES
precision highp float;
#endif

uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;

// more than 32 trips: llvmpipe fully unrolls shorter loops, and the unrolled form is far slower
#define MAX_PAIRS 48

const float PERIOD = 9600.0;
const float LOOP = PERIOD / 10.0;     // seconds for c to travel once around the cardioid
const float DRIFT = PERIOD / 27.0;    // period of the distance from the boundary; 27 and 10 share no factor
const float SWEEP = PERIOD / 23.0;    // period of the colour sweep
const float MARGIN = 2.2;      // short side of the view in units of the set's outer radius
// filament line half-width as a share of the short side: 1.5 pixels at 1080 rows. A line sized
// in screen pixels would be lost or doubled at a lower render scale.
const float LINE_W = 1.5 / 1080.0;

// Every value derived from the uniforms is still evaluated per pixel on llvmpipe, and each
// sin, cos, exp or log there costs about 1.2 ms per 1080p frame, so the animation terms use
// these cheap stand-ins. sin(2 pi u): a parabola with one correction step, error ~1e-3.
float sinTurn(float u)
{
    float v = fract(u + 0.5) - 0.5;
    float y = 8.0 * v - 16.0 * v * abs(v);
    return y + 0.225 * (y * abs(y) - y);
}

// log2(u) for u in (1, 4], to within 0.008: after a two-step bailout log2|z|^2 lies within two
// octaves above log2(1e4). Only one real log2 is left per pixel (see sinTurn for the cost).
float log2Short(float u)
{
    bool hi = u > 2.0;
    float x = u * (hi ? 0.5 : 1.0) - 1.0;
    return (hi ? 1.0 : 0.0) + x * (1.3466 - 0.3466 * x);
}

vec2 cmul(vec2 a, vec2 b) { return vec2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x); }

vec2 wander()
{
    float th = fract(iTime * (1.0 / LOOP));     // turns
    float dr = fract(iTime * (1.0 / DRIFT));
    vec2 e1 = vec2(sinTurn(th + 0.25), sinTurn(th));
    vec2 e2 = cmul(e1, e1);
    vec2 onCardioid = 0.5 * e1 - 0.25 * e2;
    // hover 0.012..0.037 outside; stand further off near the cusp, where escape is so slow that
    // the set would fill in solid within the iteration budget
    float cusp = max(e1.x, 0.0);
    cusp *= cusp; cusp *= cusp;
    float off = 0.012 + 0.025 * (0.5 + 0.5 * sinTurn(dr)) + 0.10 * cusp;
    // e1 - e2 is the outward normal scaled by 2 sin(th/2); it flips sign through the cusp, so
    // lean it onto +x there to keep the path continuous
    vec2 nrm = e1 - e2 + vec2(0.6 * cusp, 0.0);
    nrm *= inversesqrt(max(dot(nrm, nrm), 1.0e-6));
    return onCardioid + off * nrm;
}

void main()
{
    vec2 m = clamp(iMouse / max(2.0 * center, vec2(1.0)), 0.0, 1.0) - 0.5;
    vec2 c = wander() + 0.12 * m;

    // beyond 1/2 + sqrt(1/4 + |c|) every orbit grows, so the whole set lies inside that
    // circle: sizing the view by it fits the set to the short side for every c
    float outer = 0.5 + sqrt(0.25 + length(c));
    float shortSide = max(min(iResolution.x, iResolution.y), 1.0);
    float px = MARGIN * outer / shortSide;
    vec2 z = gl_FragCoord.xy * px - (0.5 * px) * iResolution;

    float x = z.x, y = z.y, x2 = x * x, y2 = y * y;
    float dx = 1.0, dy = 0.0, t;
    float n = 0.0;
    bool bounded = true;
    // two steps per bailout test; |z|^2 < 1e4 before a pair stays below 1e16 after it
    for (int i = 0; i < MAX_PAIRS; i++) {
        t = 2.0 * (x * dx - y * dy); dy = 2.0 * (x * dy + y * dx); dx = t;
        y = 2.0 * x * y + c.y; x = x2 - y2 + c.x; x2 = x * x; y2 = y * y;
        t = 2.0 * (x * dx - y * dy); dy = 2.0 * (x * dy + y * dx); dx = t;
        y = 2.0 * x * y + c.y; x = x2 - y2 + c.x; x2 = x * x; y2 = y * y;
        n += 2.0;
        if (x2 + y2 > 1.0e4) { bounded = false; break; }
    }

    float de = 0.0;
    float dline = 0.0;
    float nu = 0.0;
    if (!bounded) {
        float l2 = log2(x2 + y2);                  // log2 |z|^2
        float r2 = x2 + y2;
        float ld2 = dx * dx + dy * dy;
        // |z| log|z| / |dz| / 2, as r2 / sqrt(r2 |dz|^2): one reciprocal square root, no
        // division; r2 < 1e16 is scaled down first so the product cannot overflow. An
        // overflowed derivative means the pixel is right on the set.
        de = ld2 < 1.0e38 ? 1.732868e-9 * l2 * r2 * inversesqrt(max(r2 * 1.0e-16 * ld2, 1.0e-30)) : 0.0;
        dline = de * (1.0 / (LINE_W * MARGIN)) / outer;   // distance in line half-widths
        nu = n - 3.732 - log2Short(l2 * 0.0752575);    // n - log2(l2)
    }
    // pixels that ran out of iterations next to escaped ones are on the edge too
    float edge = min(fwidth(bounded ? 1.0 : 0.0), 1.0);

    // background: deep blue, a shade lighter toward the top
    vec3 col = vec3(0.010, 0.014, 0.040) + vec3(0.020, 0.008, 0.022) * (gl_FragCoord.y / max(iResolution.y, 1.0));
    // tint follows the escape count away from the set and a slow sweep across the screen;
    // right at the set the count changes from pixel to pixel, so it is faded out there
    float sweep = fract(iTime * (1.0 / SWEEP));
    float sn = sinTurn(sweep);
    float along = 0.18 * dot(z, vec2(sinTurn(sweep + 0.25), sn));
    float tone = along + 0.05 * nu * dline / (dline + 3.0);
    float h = abs(fract(tone + 0.25 * sn) * 2.0 - 1.0);
    h = h * h * (3.0 - 2.0 * h);
    vec3 halo = mix(vec3(0.08, 0.36, 0.85), vec3(0.62, 0.18, 0.78), h);
    vec3 core = mix(vec3(0.58, 0.88, 1.00), vec3(1.00, 0.74, 0.92), h);
    if (!bounded) {
        // rational falloffs, all in plane units, so the picture looks the same on every screen
        // size and at every render scale
        float line = 1.0 / (1.0 + 0.9 * dline * dline);
        float q = de * 80.0;
        float ring = 0.32 / (1.0 + q * q);
        float haze = 0.10 / (1.0 + 10.0 * de);
        col += halo * (haze + ring);
        col = mix(col, core, line);
    } else {
        // still bounded after the last step. Inside a filled set the orbit settles onto the
        // attracting cycle and |dz| collapses; how far it has collapsed gives a soft inner
        // light that brightens toward the edge. A point that merely escapes slowly (c outside
        // the Mandelbrot set has no inside at all) keeps |dz| growing: those belong to the
        // filaments, so they take the core colour instead of winking out as dark specks.
        float ld = dx * dx + dy * dy;
        ld = ld < 1.0e30 ? ld : 1.0e30;                 // also catches inf - inf = NaN
        // |dz|^(1/8): 1 at the edge, ~0.06 deep inside (four square roots cost less than a pow)
        float soft = sqrt(sqrt(sqrt(sqrt(min(ld, 1.0)))));
        col = mix(vec3(0.015, 0.02, 0.06), halo * 0.5, soft);
        float rim = soft * soft;
        rim *= rim;
        col = mix(col, core, max(max(0.85 * edge, 0.8 * rim), ld / (ld + 4.0)));
    }

    // tiny dither against 8-bit banding; at pixel centres this walks 0.5, 2.5, 3.5, 1.5 per 2x2
    col += (mod(2.0 * gl_FragCoord.x + 3.0 * gl_FragCoord.y, 4.0) - 2.0) / 765.0;
    gl_FragColor = vec4(col, 1.0);
}
