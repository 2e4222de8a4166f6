-- A third shape of the bench database for the growth figures (run once, by scripts/bench,
-- after bench/prepare.sql):
--
--   ward "98"  5,000 admitted patients: two full copies of every admitted admission
--              (new AN "71"/"72" + the same seven digits) and a copy of half of them
--              ("73"), with bed, diagnoses, statistics and diet orders.
--
-- Wards "01" (200), "99" (2,000) and "98" (5,000) give the counts refresh at three sizes.
-- The table bench_growth marks a database that has it.
SET NAMES utf8mb4;

INSERT INTO ward (ward, name, bedcount) VALUES ('98', 'หอผู้ป่วยรวม 5,000 เตียง', 5000);
INSERT INTO roomno (roomno, name, ward, bedtype)
SELECT CONCAT('98', RIGHT(roomno, 2)), name, '98', bedtype FROM roomno WHERE ward = '01';

CREATE TEMPORARY TABLE bench_src (an VARCHAR(15) NOT NULL PRIMARY KEY, k INT NOT NULL)
SELECT an, ROW_NUMBER() OVER (ORDER BY an) AS k FROM ipt WHERE dchstts IS NULL AND ward <> '99';
CREATE TEMPORARY TABLE bench_copy5 (an VARCHAR(15) NOT NULL, an2 VARCHAR(15) NOT NULL PRIMARY KEY)
SELECT an, CONCAT('71', SUBSTRING(an, 3)) AS an2 FROM bench_src
UNION ALL SELECT an, CONCAT('72', SUBSTRING(an, 3)) FROM bench_src
UNION ALL SELECT an, CONCAT('73', SUBSTRING(an, 3)) FROM bench_src WHERE k % 2 = 0;

INSERT INTO ipt (an, hn, regdate, regtime, spclty, ward, pttype, admdoctor, incharge_doctor,
                 dchstts, dchtype, dchdate, dchtime)
SELECT c.an2, i.hn, i.regdate, i.regtime, i.spclty, '98', i.pttype, i.admdoctor,
       i.incharge_doctor, NULL, NULL, NULL, NULL
FROM ipt i JOIN bench_copy5 c USING (an);

INSERT INTO iptadm (an, bedno, bedtype, roomno, indate, intime)
SELECT c.an2, a.bedno, a.bedtype, CONCAT('98', RIGHT(a.roomno, 2)), a.indate, a.intime
FROM iptadm a JOIN bench_copy5 c USING (an);

INSERT INTO iptdiag (an, icd10, diagtype, doctor)
SELECT c.an2, d.icd10, d.diagtype, d.doctor FROM iptdiag d JOIN bench_copy5 c USING (an);

INSERT INTO an_stat (an, hn, ward, pttype, regdate, dchdate, admdate, age_y, age_m, age_d,
                     income, paid_money, rcpt_money)
SELECT c.an2, s.hn, '98', s.pttype, s.regdate, s.dchdate, s.admdate, s.age_y, s.age_m, s.age_d,
       s.income, s.paid_money, s.rcpt_money
FROM an_stat s JOIN bench_copy5 c USING (an);

INSERT INTO ipt_food_menu (an, meal, date_id, nutrition_items_id, food_remark)
SELECT c.an2, f.meal, f.date_id, f.nutrition_items_id, f.food_remark
FROM ipt_food_menu f JOIN bench_copy5 c USING (an);

ANALYZE TABLE ward, roomno, ipt, iptadm, iptdiag, an_stat, ipt_food_menu;

CREATE TABLE bench_growth (prepared_at DATETIME NOT NULL);
INSERT INTO bench_growth VALUES (NOW());
