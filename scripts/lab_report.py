#!/usr/bin/env python3
"""Report of a balance-lab run: PNG plots and one Markdown page in DIR/report/.

    python3 scripts/lab_report.py DIR      # DIR holds matches.csv and lab.json (tallowmoor-lab --out DIR)

Reads only the CSV; plots with matplotlib (Debian: python3-matplotlib), no display needed.
"""
import csv
import json
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

KINDS = ["plain", "fire", "scatter", "heavy"]
LINES = [("lvl_hp", "hit points"), ("lvl_stamina", "stamina"), ("lvl_stamina_re", "stamina refresh"),
         ("lvl_damage", "damage"), ("lvl_mass", "mass"), ("lvl_helmet", "helmet")]
INTS = {"id", "player", "match", "arrow_kind", "score", "kills", "coins_earned", "coins_after", "score_best_after",
        "frames", "player_arrows", "bot_arrows", "bots_spawned", "bots_alive"} | {k for k, _ in LINES}
FLOATS = {"seconds", "bot_hp", "journey_seconds"}


def read_rows(path):
    with open(path, newline="") as f:
        rows = []
        for r in csv.DictReader(f):
            for k in INTS:
                r[k] = int(r[k])
            for k in FLOATS:
                r[k] = float(r[k])
            rows.append(r)
    return rows


def by_match_index(rows, key):
    """{match index: [values over players]}"""
    out = {}
    for r in rows:
        out.setdefault(r["match"], []).append(r[key])
    return dict(sorted(out.items()))


def band_plot(ax, rows, key, label, color):
    per = by_match_index(rows, key)
    x = np.array(list(per.keys()))
    vals = list(per.values())
    med = np.array([np.median(v) for v in vals])
    lo = np.array([np.percentile(v, 25) for v in vals])
    hi = np.array([np.percentile(v, 75) for v in vals])
    ax.fill_between(x, lo, hi, color=color, alpha=0.25, label=f"{label}: middle half of players")
    ax.plot(x, med, color=color, lw=1.8, label=f"{label}: median")


def save(fig, folder, name):
    fig.tight_layout()
    fig.savefig(os.path.join(folder, name), dpi=110)
    plt.close(fig)
    return name


def first_match(rows, test):
    """Per player: (match index, journey minutes at its start) of the first match passing test, or None."""
    out = {}
    for r in sorted(rows, key=lambda r: (r["player"], r["match"])):
        p = r["player"]
        if p in out:
            continue
        if test(r):
            out[p] = (r["match"], (r["journey_seconds"] - r["seconds"]) / 60.0)
    return out


def median_or_dash(values, fmt="{:.0f}"):
    return fmt.format(np.median(values)) if values else "-"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: lab_report.py DIR")
    src = sys.argv[1]
    rows = read_rows(os.path.join(src, "matches.csv"))
    meta = {}
    if os.path.exists(os.path.join(src, "lab.json")):
        with open(os.path.join(src, "lab.json")) as f:
            meta = json.load(f)
    batch = meta.get("batch", {})
    progression = bool(batch.get("progression"))
    folder = os.path.join(src, "report")
    os.makedirs(folder, exist_ok=True)
    players = sorted({r["player"] for r in rows})
    plots = []
    md = []
    title = "Balance lab report"
    md.append(f"# {title}\n")
    md.append(f"{len(rows)} matches, batch seed {batch.get('seed', '?')}, build {meta.get('build', '?')}; "
              + (f"progression strategy **{batch['progression']}**, {len(players)} journeys of "
                 f"{batch.get('matches')} matches, arrow choice {batch.get('arrows')}." if progression
                 else "every match from a fresh start.")
              + (f" Starting settings: {batch['start']}." if batch.get("start") else "") + "\n")
    if not rows:
        md.append("No matches.\n")
        open(os.path.join(folder, "index.md"), "w").write("\n".join(md))
        return

    scores = np.array([r["score"] for r in rows])
    mins = np.array([r["seconds"] for r in rows]) / 60
    md.append("| | median | 10 % | 90 % | mean |\n|---|---|---|---|---|")
    for name, v in (("score (kills) per match", scores), ("match length, minutes", mins),
                    ("coins earned per match", np.array([r["coins_earned"] for r in rows]))):
        md.append(f"| {name} | {np.median(v):.2f} | {np.percentile(v, 10):.2f} | {np.percentile(v, 90):.2f} "
                  f"| {np.mean(v):.2f} |")
    md.append("")

    # Score and coins per match index (journeys), or their distributions (fresh starts).
    if progression:
        fig, ax = plt.subplots(figsize=(8, 4.2))
        band_plot(ax, rows, "score", "score", "tab:blue")
        band_plot(ax, rows, "score_best_after", "best score", "tab:green")
        for need, kind in ((20, "fire"), (25, "scatter"), (35, "heavy")):
            ax.axhline(need, color="grey", lw=0.8, ls=":")
            ax.text(0, need + 0.3, f"{kind} unlocks", fontsize=8, color="grey")
        ax.set_xlabel("match of the journey")
        ax.set_ylabel("kills")
        ax.set_title("Score per match across players")
        ax.legend(fontsize=8)
        plots.append(("Score per match index", save(fig, folder, "score_by_match.png")))

        fig, ax = plt.subplots(figsize=(8, 4.2))
        band_plot(ax, rows, "coins_earned", "earned in the match", "tab:orange")
        band_plot(ax, rows, "coins_after", "balance after the match", "tab:brown")
        ax.set_xlabel("match of the journey")
        ax.set_ylabel("coins")
        ax.set_title("Coins per match")
        ax.legend(fontsize=8)
        plots.append(("Coins per match index", save(fig, folder, "coins_by_match.png")))

        fig, ax = plt.subplots(figsize=(8, 4.2))
        for key, label in LINES:
            per = by_match_index(rows, key)
            ax.plot(list(per.keys()), [np.median(v) for v in per.values()], label=label)
        ax.set_xlabel("match of the journey")
        ax.set_ylabel("upgrade level (median over players)")
        ax.set_title("Upgrade levels the matches are played with")
        ax.legend(fontsize=8)
        plots.append(("Upgrade levels per match index", save(fig, folder, "upgrades_by_match.png")))
    else:
        fig, axes = plt.subplots(1, 2, figsize=(9, 3.8))
        axes[0].hist(scores, bins=np.arange(scores.min(), scores.max() + 2) - 0.5, color="tab:blue")
        axes[0].set_xlabel("score (kills) at death")
        axes[0].set_ylabel("matches")
        axes[0].set_title("Score")
        axes[1].hist(mins, bins=30, color="tab:purple")
        axes[1].set_xlabel("minutes until death")
        axes[1].set_title("Match length")
        plots.append(("Score and match length", save(fig, folder, "score_hist.png")))

    # Matches and play time until each upgrade level and arrow kind.
    if progression:
        md.append("## Matches and play time until ...\n")
        md.append("Median over the players who got there; matches counted from 0, play time in simulated "
                  "minutes before that match.\n")
        md.append("| what | players there | matches | minutes |\n|---|---|---|---|")
        for kind, need in ((1, 20), (2, 25), (3, 35)):
            got = first_match(rows, lambda r, need=need: r["score_best_after"] >= need)
            used = first_match(rows, lambda r, kind=kind: r["arrow_kind"] == kind)
            for what, d in ((f"{KINDS[kind]} arrow unlocked (best >= {need})", got), (f"first match with {KINDS[kind]}", used)):
                m = [v[0] for v in d.values()]
                t = [v[1] for v in d.values()]
                md.append(f"| {what} | {len(d)}/{len(players)} | {median_or_dash(m)} | {median_or_dash(t, '{:.1f}')} |")
        for key, label in LINES:
            top = max(r[key] for r in rows)
            for level in sorted({1, 3, 5, 10, 20, 30} & set(range(1, top + 1))):
                d = first_match(rows, lambda r, key=key, level=level: r[key] >= level)
                m = [v[0] for v in d.values()]
                t = [v[1] for v in d.values()]
                md.append(f"| {label} level {level} | {len(d)}/{len(players)} | {median_or_dash(m)} "
                          f"| {median_or_dash(t, '{:.1f}')} |")
        md.append("")

    # Kills by arrow kind.
    kinds = sorted({r["arrow_kind"] for r in rows})
    fig, axes = plt.subplots(1, 2, figsize=(9, 3.8))
    per_kind = {k: [r for r in rows if r["arrow_kind"] == k] for k in kinds}
    names = [KINDS[k] if 0 <= k < 4 else str(k) for k in kinds]
    axes[0].bar(names, [sum(r["kills"] for r in per_kind[k]) for k in kinds], color="tab:red")
    axes[0].set_title("Kills by arrow kind (all matches)")
    axes[0].set_ylabel("kills")
    axes[1].boxplot([[r["kills"] for r in per_kind[k]] for k in kinds], labels=names)
    axes[1].set_title("Kills per match by arrow kind")
    plots.append(("Kills by arrow kind", save(fig, folder, "kills_by_kind.png")))
    md.append("## Arrow kinds\n")
    md.append("| kind | matches | kills per match (median / mean) | arrows per kill | minutes per match |\n"
              "|---|---|---|---|---|")
    for k, name in zip(kinds, names):
        rs = per_kind[k]
        kills = [r["kills"] for r in rs]
        arrows = sum(r["player_arrows"] for r in rs)
        md.append(f"| {name} | {len(rs)} | {np.median(kills):.1f} / {np.mean(kills):.2f} | "
                  f"{arrows / max(1, sum(kills)):.2f} | {np.mean([r['seconds'] for r in rs]) / 60:.2f} |")
    md.append("")

    # Cause of death.
    causes = sorted({r["cause"] for r in rows})
    fig, ax = plt.subplots(figsize=(6, 3.6))
    bottom = np.zeros(len(causes))
    for k, name in zip(kinds, names):
        counts = np.array([sum(1 for r in per_kind[k] if r["cause"] == c) for c in causes])
        ax.bar(causes, counts, bottom=bottom, label=name)
        bottom += counts
    ax.set_ylabel("matches")
    ax.set_title("Cause of the player's death")
    ax.legend(fontsize=8, title="arrow kind")
    plots.append(("Cause of death", save(fig, folder, "cause_of_death.png")))
    md.append("## Cause of death\n")
    md.append("| cause | matches | share |\n|---|---|---|")
    for c in causes:
        n = sum(1 for r in rows if r["cause"] == c)
        md.append(f"| {c} | {n} | {100.0 * n / len(rows):.0f} % |")
    md.append("")

    # Bot strength at the player's death.
    fig, axes = plt.subplots(1, 2, figsize=(9, 3.8))
    axes[0].hist([r["bot_hp"] for r in rows], bins=30, color="tab:gray")
    axes[0].set_xlabel("strongest living bot's hit points at the death")
    axes[0].set_ylabel("matches")
    axes[0].set_title("Bot strength at the player's death")
    axes[1].scatter([r["score"] for r in rows], [r["bot_hp"] for r in rows], s=6, alpha=0.4)
    axes[1].set_xlabel("score at death")
    axes[1].set_ylabel("bot hit points")
    axes[1].set_title("... against the score reached")
    plots.append(("Bot strength at the player's death", save(fig, folder, "bot_strength.png")))

    md.append("## Plots\n")
    for caption, name in plots:
        md.append(f"### {caption}\n\n![{caption}]({name})\n")
    with open(os.path.join(folder, "index.md"), "w") as f:
        f.write("\n".join(md) + "\n")


if __name__ == "__main__":
    main()
