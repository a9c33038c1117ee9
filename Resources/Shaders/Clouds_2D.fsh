// Clouds 2D: a calm daytime sky with soft flat clouds that drift and slowly change shape.
// Two octaves of value noise make the field; the finer one is bent by the broad one and
// drifts faster, so the forms reshape as they travel. Every drift wraps exactly at the
// period of its noise lattice, which keeps the picture smooth however large iTime grows.
#ifdef GL_ES
precision mediump float;
#endif

uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;
#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif

// Value noise, periodic in x with `period` cells; y never wraps because nothing drifts
// vertically. The lattice hash is one square and one fract: sin() is slow on CPU rasterisers,
// and the ids stay small enough (a few thousand) for the square to keep its precision.
float noise(vec2 p, float period)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    float x0 = i.x - period * floor(i.x * (1.0 / period));
    float x1 = x0 + 1.0 - period * step(period - 1.5, x0);
    vec4 n = vec4(x0, x1, x0, x1) + (i.y * 57.0 + vec4(0.0, 0.0, 57.0, 57.0));
    vec4 q = n * 0.0731 + 0.29;
    q = fract(q * q * 0.617);
    vec2 r = mix(q.xz, q.yw, f.x);
    return mix(r.x, r.y, f.y);
}

void main()
{
    // Design points are always 320 high, so this is height-normalised (no stretching at any
    // aspect) and costs no division, which is dear on CPU rasterisers.
    vec2 uv = (v_position.xy - center) * (1.0 / 320.0);

    // The pointer nudges the sun a little; by default it sits high on the right.
    vec2 ds = uv - (vec2(0.42, 0.36) + (iMouse - center) * vec2(0.25 / 320.0, 0.2 / 320.0));
    float glow = max(1.0 - dot(ds, ds) * 1.6, 0.0);
    glow *= glow;

    // Sky: deeper blue overhead, paler towards the lower edge, warm haze around the sun.
    // Everything here is a few multiply-adds: this wallpaper has to stay cheap.
    vec3 sky = vec3(0.47, 0.65, 0.87) + vec3(-0.45, -0.33, -0.12) * uv.y;
    sky += vec3(0.34, 0.28, 0.16) * glow;

    // Drifts are reduced to one lattice period before scaling (32 cells in 1300 s, 64 cells
    // in 1000 s), so they stay exact after weeks of uptime and wrap without a jump.
    float d0 = fract(iTime * (1.0 / 1300.0)) * 32.0;
    float d1 = fract(iTime * (1.0 / 1000.0)) * 64.0;

    // Cloud field, stretched sideways so it reads as a layer seen from below. The fine
    // octave drifts faster than the broad one and is bent by it, so the shapes stay wispy
    // and keep changing as they travel.
    vec2 p = vec2(uv.x * 2.6, uv.y * 4.4) + vec2(0.0, 9.0);
    float d = noise(p + vec2(d0, 0.0), 32.0) * 0.6 + 0.2;

    // Coverage breathes over about an hour (a triangle wave, cheaper than sin()).
    float cov = 0.44 + 0.07 * abs(fract(iTime * (1.0 / 3700.0)) - 0.5) * 2.0;

    // The fine octave moves d by at most 0.2, so in clear sky it cannot matter; skipping
    // it there saves much of the frame where the sky is open.
    float fine = 0.5;
    if (d > cov - 0.21) {
        fine = noise(p * vec2(2.0, 2.4) + vec2(d1 + d * 2.2, 3.7 - d * 1.4), 64.0);
        d += (fine - 0.5) * 0.4;
    }
    float a = clamp((d - cov) * 4.4, 0.0, 1.0);
    a = a * a * (3.0 - 2.0 * a);

    // Sunlit white, with a cool grey where the cloud is thick and towards its lower side;
    // the fine billows carry a little of the shade so the forms keep some relief.
    float shade = clamp((d - cov) * 1.4 + (0.5 - fine) * 0.25 - uv.y * 0.35, 0.0, 1.0);
    vec3 cloud = vec3(1.0, 0.99, 0.97) - vec3(0.30, 0.26, 0.18) * shade + vec3(0.2, 0.15, 0.06) * glow;

    vec3 col = mix(sky, cloud, a * 0.96);

    // Dither against banding in the long gradients.
    col += (fract(dot(gl_FragCoord.xy, vec2(0.7548777, 0.5698403))) - 0.5) / 255.0;
    gl_FragColor = vec4(col, 1.0);
}
