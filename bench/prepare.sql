-- Shapes the large-hospital database for the benchmarks (run once, by scripts/bench,
-- on the bench database only):
--
--   ward "01"  200 admitted patients: 150 admissions moved in from the other wards
--              (their rooms and admission statistics follow them);
--   ward "99"  2,000 admitted patients: a copy of every admitted admission (new AN
--              "68" + the same seven digits) with its bed, diagnoses, statistics and
--              diet orders, for the peak-memory figure of a 2,000-row board.
--
-- The table bench_prepared marks a database that has been shaped.
SET NAMES utf8mb4;

CREATE TEMPORARY TABLE bench_move (an VARCHAR(15) NOT NULL PRIMARY KEY)
SELECT an FROM ipt WHERE dchstts IS NULL AND ward <> '01' ORDER BY an LIMIT 150;
UPDATE ipt JOIN bench_move USING (an) SET ipt.ward = '01';
UPDATE an_stat JOIN bench_move USING (an) SET an_stat.ward = '01';
UPDATE iptadm JOIN bench_move USING (an) SET iptadm.roomno = CONCAT('01', RIGHT(iptadm.roomno, 2));

INSERT INTO ward (ward, name, bedcount) VALUES ('99', 'หอผู้ป่วยรวม 2,000 เตียง', 2000);
INSERT INTO roomno (roomno, name, ward, bedtype)
SELECT CONCAT('99', RIGHT(roomno, 2)), name, '99', bedtype FROM roomno WHERE ward = '01';

CREATE TEMPORARY TABLE bench_copy (an VARCHAR(15) NOT NULL PRIMARY KEY, an2 VARCHAR(15) NOT NULL)
SELECT an, CONCAT('68', SUBSTRING(an, 3)) AS an2 FROM ipt WHERE dchstts IS NULL;

INSERT INTO ipt (an, hn, regdate, regtime, spclty, ward, pttype, admdoctor, incharge_doctor,
                 dchstts, dchtype, dchdate, dchtime)
SELECT c.an2, i.hn, i.regdate, i.regtime, i.spclty, '99', i.pttype, i.admdoctor,
       i.incharge_doctor, NULL, NULL, NULL, NULL
FROM ipt i JOIN bench_copy c USING (an);

INSERT INTO iptadm (an, bedno, bedtype, roomno, indate, intime)
SELECT c.an2, a.bedno, a.bedtype, CONCAT('99', RIGHT(a.roomno, 2)), a.indate, a.intime
FROM iptadm a JOIN bench_copy c USING (an);

INSERT INTO iptdiag (an, icd10, diagtype, doctor)
SELECT c.an2, d.icd10, d.diagtype, d.doctor FROM iptdiag d JOIN bench_copy c USING (an);

INSERT INTO an_stat (an, hn, ward, pttype, regdate, dchdate, admdate, age_y, age_m, age_d,
                     income, paid_money, rcpt_money)
SELECT c.an2, s.hn, '99', s.pttype, s.regdate, s.dchdate, s.admdate, s.age_y, s.age_m, s.age_d,
       s.income, s.paid_money, s.rcpt_money
FROM an_stat s JOIN bench_copy c USING (an);

INSERT INTO ipt_food_menu (an, meal, date_id, nutrition_items_id, food_remark)
SELECT c.an2, f.meal, f.date_id, f.nutrition_items_id, f.food_remark
FROM ipt_food_menu f JOIN bench_copy c USING (an);

ANALYZE TABLE ward, roomno, ipt, iptadm, iptdiag, an_stat, ipt_food_menu;

CREATE TABLE bench_prepared (prepared_at DATETIME NOT NULL);
INSERT INTO bench_prepared VALUES (NOW());
