// Julia set coloured by orbit traps: each orbit remembers how close it came to a point, a line
// and a circle, and those three distances light ruby, emerald and sapphire.
// Every motion turns a whole number of times in the period, so the picture repeats every
// two and a half hours.
// @period 9000
// It looks as it does at full size down to this render scale (bench/scale_quality.sh); 0.4
// passes too, with 0.48 % of its pixels off against a limit of 0.5 %, too close to keep.
// @lowest-scale 0.5
#ifdef GL_ES
precision highp float;
#endif

uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;

// any fewer trips and llvmpipe unrolls the loop, which then runs every step for every pixel
// (24 measured 30% slower in all)
#define MAX_ITER 28

const float PERIOD = 9000.0;
const float LOOP = PERIOD / 8.0;      // seconds for c to travel once around the cardioid
const float DRIFT = PERIOD / 21.0;    // period of the distance from the boundary
const float MARGIN = 2.15;     // short side of the view in units of the set's outer radius

// Every value derived from the uniforms is still evaluated per pixel on llvmpipe, and each
// sin, cos, exp or log there costs about 1.2 ms per 1080p frame, so the animation terms use
// these cheap stand-ins. sin(2 pi u): a parabola with one correction step, error ~1e-3.
float sinTurn(float u)
{
    float v = fract(u + 0.5) - 0.5;
    float y = 8.0 * v - 16.0 * v * abs(v);
    return y + 0.225 * (y * abs(y) - y);
}

vec2 wander()
{
    float th = fract(iTime * (1.0 / LOOP));
    float dr = fract(iTime * (1.0 / DRIFT));
    vec2 e1 = vec2(sinTurn(th + 0.25), sinTurn(th));
    vec2 e2 = vec2(e1.x * e1.x - e1.y * e1.y, 2.0 * e1.x * e1.y);
    vec2 onCardioid = 0.5 * e1 - 0.25 * e2;
    // from just inside the cardioid (one big jewel with a wrinkled rim) out into the bulbs
    // (rabbits, basilicas); keep inside near the cusp, where outside escape is far too slow
    float cusp = max(e1.x, 0.0);
    cusp *= cusp;
    float off = mix(-0.04, 0.03, 0.5 + 0.5 * sinTurn(dr)) - 0.04 * cusp;
    // e1 - e2 is the outward normal scaled by 2 sin(th/2); it flips through the cusp, so lean
    // it onto +x there to keep the path continuous
    vec2 nrm = e1 - e2 + vec2(0.6 * cusp * cusp, 0.0);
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
    vec2 z = (gl_FragCoord.xy - 0.5 * iResolution) * (MARGIN * outer / shortSide);

    // the traps drift on their own slow cycles
    float ph = fract(iTime * (28.0 / PERIOD));
    vec2 pt = 0.35 * vec2(sinTurn(ph + 0.25), sinTurn(ph));
    float la = fract(iTime * (17.0 / PERIOD));
    vec2 ln = vec2(sinTurn(la + 0.25), sinTurn(la));
    float rad = 0.55 + 0.15 * sinTurn(iTime * (34.0 / PERIOD));
    float rad2 = rad * rad;
    float irad = 0.5 / rad;

    // later iterations carry finer and finer detail; charging each step keeps only what stays
    // larger than a pixel of a 1080-line screen in play, so the colours do not fizz near the
    // edge of the set and a picture drawn at 0.4 of that and scaled up keeps them too. The
    // traps start at the distance where their glow has faded out, so once the charge passes
    // that, nothing can change any more and the loop can stop: MAX_ITER * STEP_COST >= 0.28.
    const float STEP_COST = 0.013;
    float tp = 0.28, tl = 0.12, tc = 0.12;
    float cost = 0.0;
    float r2 = 0.0;
    for (int i = 0; i < MAX_ITER; i++) {
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
        r2 = dot(z, z);
        if (r2 > 16.0) break;                 // every trap lies well inside |z| = 4
        cost += STEP_COST;
        tp = min(tp, length(z - pt) + cost);
        tl = min(tl, abs(dot(z, ln)) + cost);
        tc = min(tc, abs(r2 - rad2) * irad + cost);     // ~ | |z| - rad | near the ring
    }
    bool bounded = r2 <= 16.0;
    float n = cost * (1.0 / STEP_COST);

    // each trap's closeness as a glow in 0..1 (its width sets the size of the gems): a smooth
    // bump that reaches 0 exactly at the trap's starting value, so there is no plateau edge,
    // and needs no division
    float gp = max(1.0 - tp * tp * 12.755, 0.0);   // 1 - (tp / 0.28)^2
    float gl = max(1.0 - tl * tl * 69.444, 0.0);   // 1 - (tl / 0.12)^2
    float gc = max(1.0 - tc * tc * 69.444, 0.0);
    gp *= gp * gp; gl *= gl * gl; gc *= gc * gc;
    // where a glow swings by half its range or more between neighbouring pixels the detail is
    // below a pixel: settle it to a calm mid value rather than let it shimmer (a lower
    // threshold would catch thin lines too, and the per-quad derivative would dash them).
    // The swing is counted per pixel of a 1080-line screen, not of whatever is drawn, so a
    // smaller render settles the same detail as a full-size one
    float px = 2.0 * shortSide / 1080.0;
    gp = mix(gp, 0.3, clamp(px * fwidth(gp) - 0.8, 0.0, 1.0));
    gl = mix(gl, 0.2, clamp(px * fwidth(gl) - 0.8, 0.0, 1.0));
    gc = mix(gc, 0.2, clamp(px * fwidth(gc) - 0.8, 0.0, 1.0));

    // the closest trap owns the hue (soft winner-takes-all keeps facets distinct but seamless),
    // closeness sets the light, and the very closest points get a warm glint
    vec3 ruby = vec3(0.80, 0.05, 0.24);
    vec3 emerald = vec3(0.04, 0.70, 0.45);
    vec3 sapphire = vec3(0.14, 0.26, 0.90);
    float kp = gp * gp; kp *= kp;
    float kl = gl * gl; kl *= kl;
    float kc = gc * gc; kc *= kc;
    vec3 hue = (ruby * kp + emerald * kl + sapphire * kc) / (kp + kl + kc + 1.0e-4);
    float b = max(gp, max(gl, gc));
    float glint = b * b; glint *= glint; glint *= glint;
    // between the gems the set is a deep indigo rather than a hole
    vec3 col = mix(vec3(0.035, 0.030, 0.095), hue, b) + vec3(1.0, 0.86, 0.60) * (0.55 * glint);

    if (!bounded) {
        // outside: the faster an orbit leaves, the darker the pixel, so the set carries the
        // colour and the far field stays a deep velvet. The escape count is the continuous
        // one, so the fade has no steps, and it reaches full strength before the iteration
        // cap, so escaped and bounded pixels meet without a seam; a faint violet rim rides
        // on it to soften the edge of the set
        // n - log2(log2 |z|^2): r2 lies in (16, ~300] after the bailout, where this rational
        // matches the double log to 0.04, without a log (see sinTurn for the cost)
        float nu = n - 2.0 - 1.2156 * (r2 - 16.0) / (r2 + 35.74);
        float fade = smoothstep(2.0, 15.0, nu);
        vec3 velvet = vec3(0.015, 0.012, 0.035) + vec3(0.30, 0.16, 0.50) * (fade * (1.0 - fade));
        col = mix(velvet, col, fade * fade);
    }

    // tiny dither against 8-bit banding; at pixel centres this walks 0.5, 2.5, 3.5, 1.5 per 2x2
    col += (mod(2.0 * gl_FragCoord.x + 3.0 * gl_FragCoord.y, 4.0) - 2.0) / 765.0;
    gl_FragColor = vec4(col, 1.0);
}
